#include "main/dispatch_command.hpp"

#include <exception>
#include <expected>
#include <new>
#include <optional>
#include <tuple>
#include <utility>

#include "commands/fleet/fleet_commands.hpp"
#include "commands/listing/listing_commands.hpp"
#include "commands/pack/pack_commands.hpp"
#include "commands/preview/preview_commands.hpp"
#include "commands/settings/settings_commands.hpp"
#include "main/json_writer.hpp"
#include "utils/json_text.hpp"
#include "utils/text_join.hpp"

namespace {

// Argument kinds, each with the key it is read from.
struct Text {
  std::string_view key;
  using type = std::string;
};
struct OptionalText {
  std::string_view key;
  using type = std::optional<std::string>;
};
struct UnsignedByte {
  std::string_view key;
  using type = std::uint8_t;
};
struct Settings {
  std::string_view key;
  using type = AppSettings;
};

[[maybe_unused]] std::expected<std::string, std::string> read_value(const Json& value,
                                                                    const Text&) {
  return read_json_string(value);
}
[[maybe_unused]] std::expected<std::optional<std::string>, std::string> read_value(
    const Json& value, const OptionalText&) {
  return read_json_optional_string(value);
}
[[maybe_unused]] std::expected<std::uint8_t, std::string> read_value(const Json& value,
                                                                     const UnsignedByte&) {
  return read_json_u8(value);
}
std::expected<AppSettings, std::string> read_value(const Json& value, const Settings&) {
  if (value.is_null()) return std::unexpected(invalid_type_error(value, "struct AppSettings"));
  return deserialize_app_settings_value(value);
}

// Reads one argument; an error comes back as the complete argument-error text.
template <class Kind>
std::expected<typename Kind::type, std::string> read_argument(const CommandRequest& request,
                                                              const Kind& kind) {
  auto argument_error = [&](std::string_view reason) {
    return std::unexpected(
        join_text("invalid args `", kind.key, "` for command `", request.command, "`: ", reason));
  };
  if (std::holds_alternative<BytesPayload>(request.arguments)) {
    return argument_error(join_text("command ", request.command, " expected a value for key ",
                                    kind.key, " but the IPC call used a bytes payload"));
  }
  const Json& arguments = std::get<Json>(request.arguments);
  const Json* value = nullptr;
  if (arguments.is_object()) {
    if (const auto found = arguments.find(kind.key); found != arguments.end()) value = &*found;
  }
  if (value == nullptr) {
    if constexpr (std::is_same_v<Kind, OptionalText>) {
      return std::optional<std::string>{};
    } else {
      return argument_error(
          join_text("command ", request.command, " missing required key ", kind.key));
    }
  }
  auto read = read_value(*value, kind);
  if (!read) return argument_error(read.error());
  return std::move(*read);
}

constexpr std::string_view out_of_memory_text =
    "No hay memoria suficiente para completar la operación";
constexpr std::string_view internal_error_text = "Error interno: ";

CommandReply error_reply(std::string_view text) {
  CommandReply reply{.success = false, .json = {}};
  append_json_string(reply.json, text);
  return reply;
}

template <class T>
CommandReply result_reply(const std::expected<T, std::string>& result) {
  if (!result) return error_reply(result.error());
  if constexpr (std::is_void_v<T>) {
    return CommandReply{.success = true, .json = "null"};
  } else {
    return CommandReply{.success = true, .json = to_json(*result)};
  }
}

template <class T>
CommandReply result_reply(const T& result) {
  return CommandReply{.success = true, .json = to_json(result)};
}

// Reads the arguments in order, stopping at the first that fails, then runs the body.
template <class Body, class... Kinds>
void run_command(const CommandRequest& request, const ReplyChannel& reply, Body&& body,
                 const Kinds&... kinds) {
  std::tuple<std::optional<typename Kinds::type>...> values;
  std::optional<std::string> error;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto read_one = [&](auto& slot, const auto& kind) {
      if (error) return;
      auto value = read_argument(request, kind);
      if (value) {
        slot = std::move(*value);
      } else {
        error = std::move(value.error());
      }
    };
    (read_one(std::get<I>(values), kinds), ...);
    (void)read_one;  // unused by commands without arguments
  }
  (std::index_sequence_for<Kinds...>{});
  if (error) {
    reply(error_reply(*error));
    return;
  }
  reply(
      std::apply([&](auto&... value) { return result_reply(body(std::move(*value)...)); }, values));
}

}  // namespace

namespace {

bool run_named_command(const CommandRequest& request, const ReplyChannel& reply) {
  const std::string_view name = request.command;
  const AppHandle& app = request.app;
  // Match by length first, then by bytes: no allocation, no normalisation.
  switch (name.size()) {
    case 9:
      if (name == "get_saves") {
        run_command(
            request, reply,
            [&](std::string game, std::string profile_id, std::optional<std::string> custom_path) {
              return get_saves(app, game, profile_id, custom_path);
            },
            Text{"game"}, Text{"profileId"}, OptionalText{"customPath"});
        return true;
      }
      if (name == "get_fleet") {
        run_command(
            request, reply,
            [&](std::string game, std::string profile_id, std::string save_id,
                std::optional<std::string> custom_path) {
              return get_fleet(app, game, profile_id, save_id, custom_path);
            },
            Text{"game"}, Text{"profileId"}, Text{"saveId"}, OptionalText{"customPath"});
        return true;
      }
      break;
    case 10:
      if (name == "pack_truck") {
        run_command(
            request, reply,
            [&](std::string game, std::string profile_id, std::string save_id, std::string truck_id,
                std::string mod_name, std::string author, std::optional<std::string> custom_path,
                std::string language, std::uint8_t engine_version) {
              return pack_truck(app, game, profile_id, save_id, truck_id, mod_name, author,
                                custom_path, language, engine_version);
            },
            Text{"game"}, Text{"profileId"}, Text{"saveId"}, Text{"truckId"}, Text{"modName"},
            Text{"author"}, OptionalText{"customPath"}, Text{"language"},
            UnsignedByte{"engineVersion"});
        return true;
      }
      break;
    case 14:
      if (name == "get_truck_list") {
        run_command(
            request, reply,
            [&](std::string game, std::string profile_id, std::string save_id,
                std::optional<std::string> custom_path) {
              return get_truck_list(app, game, profile_id, save_id, custom_path);
            },
            Text{"game"}, Text{"profileId"}, Text{"saveId"}, OptionalText{"customPath"});
        return true;
      }
      break;
    case 17:
      if (name == "get_truck_preview") {
        run_command(
            request, reply,
            [&](std::string game, std::string profile_id, std::string save_id, std::string truck_id,
                std::optional<std::string> custom_path, std::uint8_t engine_version) {
              return get_truck_preview(app, game, profile_id, save_id, truck_id, custom_path,
                                       engine_version);
            },
            Text{"game"}, Text{"profileId"}, Text{"saveId"}, Text{"truckId"},
            OptionalText{"customPath"}, UnsignedByte{"engineVersion"});
        return true;
      }
      break;
    case 19:
      if (name == "get_trailer_preview") {
        run_command(
            request, reply,
            [&](std::string game, std::string profile_id, std::string save_id,
                std::string trailer_id, std::optional<std::string> custom_path) {
              return get_trailer_preview(app, game, profile_id, save_id, trailer_id, custom_path);
            },
            Text{"game"}, Text{"profileId"}, Text{"saveId"}, Text{"trailerId"},
            OptionalText{"customPath"});
        return true;
      }
      break;
    case 12:
      if (name == "pack_trailer") {
        run_command(
            request, reply,
            [&](std::string game, std::string profile_id, std::string save_id,
                std::string trailer_id, std::string mod_name, std::string author,
                std::optional<std::string> custom_path, std::string language) {
              return pack_trailer(app, game, profile_id, save_id, trailer_id, mod_name, author,
                                  custom_path, language);
            },
            Text{"game"}, Text{"profileId"}, Text{"saveId"}, Text{"trailerId"}, Text{"modName"},
            Text{"author"}, OptionalText{"customPath"}, Text{"language"});
        return true;
      }
      if (name == "get_settings") {
        run_command(request, reply, [&] { return get_settings(app); });
        return true;
      }
      if (name == "get_profiles") {
        run_command(
            request, reply,
            [](std::string game, std::optional<std::string> custom_path) {
              return get_profiles(game, custom_path);
            },
            Text{"game"}, OptionalText{"customPath"});
        return true;
      }
      break;
    case 13:
      if (name == "save_settings") {
        run_command(
            request, reply, [&](AppSettings settings) { return save_settings(app, settings); },
            Settings{"settings"});
        return true;
      }
      break;
    default:
      break;
  }
  return false;
}

}  // namespace

bool dispatch_command(const CommandRequest& request, const ReplyChannel& reply) {
  // A command that runs out of memory, or fails in any other unforeseen way, ends with an
  // error reply for that command alone; the program goes on.
  bool replied = false;
  const ReplyChannel reply_once = [&](CommandReply answer) {
    replied = true;
    reply(std::move(answer));
  };
  std::optional<std::string> failure;
  try {
    return run_named_command(request, reply_once);
  } catch (const std::bad_alloc&) {
    failure = out_of_memory_text;
  } catch (const std::exception& error) {
    failure = join_text(internal_error_text, error.what());
  } catch (...) {
    failure = join_text(internal_error_text, "unknown exception");
  }
  if (!replied) reply(error_reply(*failure));
  return true;
}
