#pragma once

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <ostream>

#include "child_process.hpp"

namespace qh {

// What a forked child may do when it asks for a new thread.
enum class ThreadStart {
  fails,  // the call fails with EAGAIN, as in a process that has reached its limit of threads
  kills,  // the child is killed with SIGSYS: for code that must not even try
};

// Makes every later request of this process for a new thread (clone3, or clone with
// CLONE_THREAD) fail or kill it; forks stay allowed. False when the system refuses the filter.
// Unlike RLIMIT_NPROC, this holds for root too.
inline bool refuse_new_threads(ThreadStart start) {
#if defined(__x86_64__)
  constexpr unsigned architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr unsigned architecture = AUDIT_ARCH_AARCH64;
#else
  return false;
#endif
  const unsigned refusal =
      start == ThreadStart::fails ? SECCOMP_RET_ERRNO | EAGAIN : SECCOMP_RET_KILL_PROCESS;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, architecture, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, refusal),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, refusal),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{.len = static_cast<unsigned short>(std::size(filter)), .filter = filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// Pins this process to the first `count` CPUs of its affinity; false when it has fewer.
inline bool pin_to_first_cpus(unsigned count) {
  cpu_set_t available;
  if (::sched_getaffinity(0, sizeof available, &available) != 0) return false;
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  unsigned taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
    if (!CPU_ISSET(cpu, &available)) continue;
    CPU_SET(cpu, &chosen);
    ++taken;
  }
  return taken == count && ::sched_setaffinity(0, sizeof chosen, &chosen) == 0;
}

// How a child run by `run_without_threads` ended.
enum class ChildOutcome { passed, failed, killed_for_a_thread, unsupported };

inline std::ostream& operator<<(std::ostream& out, ChildOutcome outcome) {
  constexpr const char* names[] = {"passed", "failed", "killed for a thread", "unsupported"};
  return out << names[static_cast<int>(outcome)];
}

// Runs `checks` (which answers whether they held) in a forked child where new threads are
// refused as `start` says; pinned first to `pinned_cpus` CPUs unless that is 0. `unsupported`
// when the system refuses the filter or has too few CPUs.
template <class Checks>
ChildOutcome run_without_threads(ThreadStart start, Checks checks, unsigned pinned_cpus = 0) {
  constexpr int unsupported_exit = 77;
  ChildProcess child([&] {
    if (pinned_cpus != 0 && !pin_to_first_cpus(pinned_cpus)) ::_exit(unsupported_exit);
    if (!refuse_new_threads(start)) ::_exit(unsupported_exit);
    if (!checks()) ::_exit(1);
  });
  const int status = child.wait();
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) return ChildOutcome::killed_for_a_thread;
  if (!WIFEXITED(status)) return ChildOutcome::failed;
  switch (WEXITSTATUS(status)) {
    case 0:
      return ChildOutcome::passed;
    case unsupported_exit:
      return ChildOutcome::unsupported;
    default:
      return ChildOutcome::failed;
  }
}

}  // namespace qh
