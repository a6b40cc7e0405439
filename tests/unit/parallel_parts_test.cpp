#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "command_call.hpp"
#include "parallel/parallel_parts.hpp"
#include "small_fleet.hpp"
#include "temp_home.hpp"
#include "thread_refusal.hpp"

namespace qh {

namespace {

TEST(UsableCpus, CpuMaxGrantsItsQuotaRoundedUp) {
  const struct {
    std::string_view cpu_max;
    std::optional<unsigned> cpus;
  } cases[] = {
      {"max 100000\n", std::nullopt},
      {"150000 100000\n", 2},
      {"50000 100000\n", 1},
      {"200000 100000", 2},
      {"1000 100000\n", 1},
      {"18446744073709551615 1", std::numeric_limits<unsigned>::max()},
      // Malformed: no limit.
      {"", std::nullopt},
      {"max", std::nullopt},
      {"150000", std::nullopt},
      {"150000 0", std::nullopt},
      {"-150000 100000", std::nullopt},
      {"150000  100000", std::nullopt},
      {"150000 100000 1", std::nullopt},
      {"15x000 100000", std::nullopt},
      {"99999999999999999999 100000", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cpu_max_limit(c.cpu_max), c.cpus) << '"' << c.cpu_max << '"';
  }
}

// In a child pinned to one CPU and to two, the count follows the affinity (within the cgroup's
// quota), and so do the parts a large job is cut into.
TEST(UsableCpus, FollowTheAffinity) {
  for (const unsigned pinned : {1u, 2u}) {
    ChildProcess child([pinned] {
      if (!pin_to_first_cpus(pinned)) ::_exit(77);
      const unsigned expected = std::min(pinned, cgroup_cpu_limit().value_or(pinned));
      if (affinity_cpu_count() != pinned || usable_cpu_count() != expected ||
          parallel_part_count(std::size_t{1} << 30, 1, 64) != expected) {
        ::_exit(1);
      }
    });
    const int status = child.wait();
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "fewer than " << pinned << " CPUs";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "pinned to " << pinned;
  }
}

TEST(ParallelParts, PartRangesCutTheWholeJobIntoNearEqualParts) {
  constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
  const struct {
    std::size_t size;
    unsigned parts;
  } cases[] = {{0, 1}, {0, 4}, {3, 8}, {10, 3}, {16, 4}, {most, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " in " << c.parts);
    std::size_t at = 0;
    for (unsigned part = 0; part < c.parts; ++part) {
      const PartRange range = part_range(c.size, c.parts, part);
      EXPECT_EQ(range.begin, at);
      const std::size_t length = range.end - range.begin;
      EXPECT_TRUE(length == c.size / c.parts || length == c.size / c.parts + 1) << length;
      at = range.end;
    }
    EXPECT_EQ(at, c.size);
  }
}

// Each part ran exactly once, and what part 3 threw came back.
bool parts_run_once_and_failures_come_back(unsigned parts) {
  std::vector<std::atomic<int>> runs(parts);
  bool thrown = false;
  try {
    run_in_parallel_parts(parts, [&](unsigned part) {
      ++runs[part];
      if (part == 3) throw std::runtime_error("part 3");
    });
  } catch (const std::runtime_error& error) {
    thrown = std::string(error.what()) == "part 3";
  }
  for (const auto& count : runs) {
    if (count != 1) return false;
  }
  return thrown;
}

// Parts taken in turn: each ran exactly once, each worker took its parts in ascending order,
// and what part 5 threw came back.
bool parts_in_turn_run_once(unsigned workers, std::size_t parts) {
  std::vector<std::atomic<int>> runs(parts);
  std::vector<std::vector<std::size_t>> taken(workers);
  bool thrown = false;
  try {
    run_parts_in_turn(workers, parts, [&](unsigned worker, std::size_t part) {
      ++runs[part];
      taken[worker].push_back(part);
      if (part == 5) throw std::runtime_error("part 5");
    });
  } catch (const std::runtime_error& error) {
    thrown = std::string(error.what()) == "part 5";
  }
  for (const auto& count : runs) {
    if (count != 1) return false;
  }
  for (const auto& parts_of_worker : taken) {
    if (!std::ranges::is_sorted(parts_of_worker)) return false;
  }
  return thrown == (parts > 5);
}

// The background is done before the foreground looks, wherever it runs.
bool alongside_runs_both(bool background_before_foreground) {
  std::atomic<bool> background_done = false;
  bool seen_done = false;
  run_alongside([&] { background_done = true; }, [&] { seen_done = background_done.load(); });
  return background_done && (!background_before_foreground || seen_done);
}

// The leader runs on the calling thread; where the follower has no thread of its own, it
// runs once the leader is done. The leader's failure comes back before the follower's.
bool leading_runs_both(bool leader_before_follower) {
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> leader_done = false;
  bool leader_on_caller = false;
  bool seen_done = false;
  run_leading(
      [&] {
        leader_on_caller = std::this_thread::get_id() == caller;
        leader_done = true;
      },
      [&] { seen_done = leader_done.load(); });
  const auto failure_of = [](auto leader, auto follower) -> std::string {
    try {
      run_leading(leader, follower);
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return "";
  };
  const auto fail = [](const char* what) { return [what] { throw std::runtime_error(what); }; };
  return leader_done && leader_on_caller && (!leader_before_follower || seen_done) &&
         failure_of(fail("leader"), fail("follower")) == "leader" &&
         failure_of([] {}, fail("follower")) == "follower";
}

TEST(ParallelParts, RunOnTheCallingThreadWhereNoThreadStarts) {
  // With threads, as a reference for the checks themselves.
  ASSERT_TRUE(parts_run_once_and_failures_come_back(6));
  ASSERT_TRUE(parts_in_turn_run_once(4, 40));
  ASSERT_TRUE(parts_in_turn_run_once(4, 3));
  ASSERT_TRUE(alongside_runs_both(false));
  ASSERT_TRUE(leading_runs_both(false));
  const auto outcome = run_without_threads(ThreadStart::fails, [] {
    bool started = true;
    try {
      std::thread([] {}).join();
    } catch (const std::system_error&) {
      started = false;
    }
    return !started && parts_run_once_and_failures_come_back(6) && parts_in_turn_run_once(4, 40) &&
           alongside_runs_both(true) && leading_runs_both(true);
  });
  if (outcome == ChildOutcome::unsupported) GTEST_SKIP() << "no seccomp filter here";
  EXPECT_EQ(outcome, ChildOutcome::passed);
  // On one CPU a job is never split, the background runs first and the leader before its
  // follower.
  EXPECT_EQ(run_without_threads(
                ThreadStart::kills,
                [] {
                  return parallel_part_count(std::size_t{1} << 30, 1, 8) == 1 &&
                         alongside_runs_both(true) && leading_runs_both(true);
                },
                1),
            ChildOutcome::passed);
}

// A text save large enough that every threaded step of get_fleet splits its work (the read,
// the UTF-8 check, the unit index, the vehicles' reads): the player's fleet of 300 trucks and
// 300 trailers after 24 MiB of other units.
std::string large_text_save() {
  constexpr int fleet_size = 300;
  std::string text = "SiiNunit\n{\n";
  text += "player : _nameless.1 {\n trucks: " + std::to_string(fleet_size) + "\n";
  for (int i = 1; i <= fleet_size; ++i) {
    text += " trucks[" + std::to_string(i - 1) + "]: v." + std::to_string(i) + "\n";
  }
  text += " trailers: " + std::to_string(fleet_size) + "\n";
  for (int i = 1; i <= fleet_size; ++i) {
    text += " trailers[" + std::to_string(i - 1) + "]: t." + std::to_string(i) + "\n";
  }
  text += "}\n";
  for (std::size_t company = 0; text.size() < (std::size_t{24} << 20); ++company) {
    text += "company : company.c" + std::to_string(company) + " {\n name: \"Gdańsk €\"\n}\n";
  }
  // v.1, v.2 and t.1 are the small fleet's.
  for (int i = 2; i <= fleet_size; ++i) {
    const std::string n = std::to_string(i);
    if (i > 2) text += "vehicle : v." + n + " {\n license_plate: \"P " + n + "\"\n}\n";
    text += "trailer : t." + n + " {\n license_plate: \"T " + n + "\"\n}\n";
  }
  text += small_fleet_units;
  return text;
}

TEST(ParallelParts, GetFleetRepliesAlikeWhereNoThreadStartsOrOneCpuIsAllowed) {
  TempDataHome home;
  TempDir game;
  write_text_file(game.path() / "profiles" / "p" / "save" / "s" / "game.sii", large_text_save());
  const Json slot = {
      {"game", "ETS2"}, {"profileId", "p"}, {"saveId", "s"}, {"customPath", game.path().string()}};
  const CommandReply reply = call_command("get_fleet", slot);
  ASSERT_TRUE(reply.success) << reply.json;
  ASSERT_NE(reply.json.find(R"("trailers":[{"id":"t.1")"), std::string::npos) << reply.json;
  const auto replies_alike = [&] {
    const CommandReply again = call_command("get_fleet", slot);
    return again.success && again.json == reply.json;
  };
  const auto outcome = run_without_threads(ThreadStart::fails, replies_alike);
  if (outcome == ChildOutcome::unsupported) GTEST_SKIP() << "no seccomp filter here";
  EXPECT_EQ(outcome, ChildOutcome::passed) << "where no thread can start";
  EXPECT_EQ(run_without_threads(ThreadStart::kills, replies_alike, 1), ChildOutcome::passed)
      << "on one CPU";
}

}  // namespace

}  // namespace qh
