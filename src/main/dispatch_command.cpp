/*
 * Maps command names from the IPC layer to their bodies. Each table entry pairs a name with
 * argument descriptors. `run_command` reads the descriptors' values from the request in order,
 * stops at the first failure, and calls the body with the values, turning its result into a JSON
 * success reply or an error reply. `dispatch_command` looks the name up and returns false for an
 * unknown one. It also catches any exception, so that a failing command answers with an error
 * reply.
 */
#include "main/dispatch_command.hpp"

#include <algorithm>
#include <exception>
#include <expected>
#include <functional>
#include <new>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "commands/fleet/fleet_commands.hpp"
#include "commands/listing/listing_commands.hpp"
#include "commands/pack/pack_commands.hpp"
#include "commands/preview/preview_commands.hpp"
#include "commands/settings/settings_commands.hpp"
#include "main/json_writer.hpp"
#include "utils/text_join.hpp"

namespace qh {

namespace {

// Where each argument of a body comes from: the application handle, or the request's
// arguments under a key, read as one kind of value.
struct App {
  using type = AppHandle;
};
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

// The descriptor's type picks among these overloads when `read_argument` calls `read_value`.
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
  // A null value is refused before deserializing, with an error naming the expected type.
  if (value.is_null()) return std::unexpected(invalid_type_error(value, "struct AppSettings"));
  return deserialize_app_settings_value(value);
}

// An `App` descriptor takes nothing from the arguments and never fails. This exact non-template
// overload is preferred over the template below.
std::expected<AppHandle, std::string> read_argument(const CommandRequest& request, const App&) {
  return request.app;
}

// Reads one argument; an error comes back as the complete argument-error text.
template <class Kind>
std::expected<typename Kind::type, std::string> read_argument(const CommandRequest& request,
                                                              const Kind& kind) {
  // Every error from this function, `read_value`'s included, gets this prefix: "invalid args
  // `game` for command `get_saves`: command get_saves missing required key game".
  auto argument_error = [&](std::string_view reason) {
    return std::unexpected(
        join_text("invalid args `", kind.key, "` for command `", request.command, "`: ", reason));
  };
  // A bytes payload cannot supply keyed values, so any keyed descriptor fails on it.
  if (std::holds_alternative<BytesPayload>(request.arguments)) {
    return argument_error(join_text("command ", request.command, " expected a value for key ",
                                    kind.key, " but the IPC call used a bytes payload"));
  }
  const Json& arguments = std::get<Json>(request.arguments);
  const Json* value = nullptr;
  // Arguments that are not a JSON object make every key count as missing.
  if (arguments.is_object()) {
    if (const auto found = arguments.find(kind.key); found != arguments.end()) value = &*found;
  }
  if (value == nullptr) {
    // Only `OptionalText` accepts an absent key, as an empty optional; every other kind fails.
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

// Used for bodies that return `std::expected`: the error text becomes an error reply, and a void
// success becomes the JSON "null". Partial ordering prefers it over the plain overload below.
template <class T>
CommandReply result_reply(const std::expected<T, std::string>& result) {
  if (!result) return error_reply(result.error());
  if constexpr (std::is_void_v<T>) {
    return success_reply("null");
  } else {
    return success_reply(to_json(*result));
  }
}

// Used for bodies that return a plain value, which always succeeds.
template <class T>
CommandReply result_reply(const T& result) {
  return success_reply(to_json(result));
}

// Reads the arguments in order, stopping at the first that fails, then runs the body.
template <class Body, class... Kinds>
void run_command(const CommandRequest& request, const ReplyChannel& reply, Body&& body,
                 const Kinds&... kinds) {
  // Each slot is optional so the tuple can exist before any value is read; when no error is
  // recorded, every slot is filled.
  std::tuple<std::optional<typename Kinds::type>...> values;
  std::optional<std::string> error;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto read_one = [&](auto& slot, const auto& kind) {
      // After the first failure the remaining reads are skipped, so the reply names the first bad
      // argument.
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
  // Each optional is unwrapped and moved into the body positionally, so descriptors must follow
  // the order of the body's parameters.
  reply(
      std::apply([&](auto&... value) { return result_reply(body(std::move(*value)...)); }, values));
}

}  // namespace

namespace {

// One command: its name, and how its body is run.
struct Command {
  std::string_view name;
  std::function<void(const CommandRequest&, const ReplyChannel&)> run;
};

// The command `name`: reads the arguments `kinds` in order and hands them to `body`.
template <class Body, class... Kinds>
Command command(std::string_view name, Body body, Kinds... kinds) {
  // The body and descriptors are copied into the closure. The descriptors' keys view string
  // literals, which last for the whole program.
  return {name, [body, kinds...](const CommandRequest& request, const ReplyChannel& reply) {
            run_command(request, reply, body, kinds...);
          }};
}

const std::vector<Command>& command_table() {
  // A function-local static, built once on the first call.
  static const std::vector<Command> table = {
      command("get_settings", get_settings, App{}),
      command("save_settings", save_settings, App{}, Settings{"settings"}),
      command("get_profiles", get_profiles, Text{"game"}, OptionalText{"customPath"}),
      command("get_saves", get_saves, App{}, Text{"game"}, Text{"profileId"},
              OptionalText{"customPath"}),
      command("get_fleet", get_fleet, App{}, Text{"game"}, Text{"profileId"}, Text{"saveId"},
              OptionalText{"customPath"}),
      command("get_truck_list", get_truck_list, App{}, Text{"game"}, Text{"profileId"},
              Text{"saveId"}, OptionalText{"customPath"}),
      command("get_truck_preview", get_truck_preview, App{}, Text{"game"}, Text{"profileId"},
              Text{"saveId"}, Text{"truckId"}, OptionalText{"customPath"},
              UnsignedByte{"engineVersion"}),
      command("get_trailer_preview", get_trailer_preview, App{}, Text{"game"}, Text{"profileId"},
              Text{"saveId"}, Text{"trailerId"}, OptionalText{"customPath"}),
      command("pack_truck", pack_truck, App{}, Text{"game"}, Text{"profileId"}, Text{"saveId"},
              Text{"truckId"}, Text{"modName"}, Text{"author"}, OptionalText{"customPath"},
              Text{"language"}, UnsignedByte{"engineVersion"}),
      command("pack_trailer", pack_trailer, App{}, Text{"game"}, Text{"profileId"}, Text{"saveId"},
              Text{"trailerId"}, Text{"modName"}, Text{"author"}, OptionalText{"customPath"},
              Text{"language"}),
  };
  return table;
}

// Looks the name up exactly, byte for byte: no normalisation, a NUL is one more byte.
bool run_named_command(const CommandRequest& request, const ReplyChannel& reply) {
  const auto& table = command_table();
  // Linear search; the first entry with that name wins.
  const auto found = std::find_if(table.begin(), table.end(), [&](const Command& entry) {
    return entry.name == request.command;
  });
  if (found == table.end()) return false;
  found->run(request, reply);
  return true;
}

}  // namespace

bool dispatch_command(const CommandRequest& request, const ReplyChannel& reply) {
  // A command that runs out of memory, or fails in any other unforeseen way, ends with an
  // error reply for that command alone; the program goes on.
  bool replied = false;
  // Records whether any reply went out, so a command that throws after replying gets no second
  // reply.
  const ReplyChannel reply_once = [&](CommandReply answer) {
    replied = true;
    reply(std::move(answer));
  };
  std::optional<std::string> failure;
  try {
    // An unknown name returns false without any reply, leaving the answer to the caller.
    return run_named_command(request, reply_once);
  } catch (const std::bad_alloc&) {
    failure = out_of_memory_text;
  } catch (const std::exception& error) {
    failure = join_text(internal_error_text, error.what());
  } catch (...) {
    failure = join_text(internal_error_text, "unknown exception");
  }
  // `failure` is always set here, because the `try` returns on every path that does not throw.
  if (!replied) reply(error_reply(*failure));
  // True after any exception, whether or not the name had been found.
  return true;
}

}  // namespace qh
