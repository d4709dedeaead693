// Detached starts fork twice: the child (in a new session when asked) forks
// the program and exits at once, so we reap it straight away and the
// program, orphaned, is adopted by init and never becomes our zombie. A
// close-on-exec pipe carries an errno back from the grandchild when
// changing directory or exec fails; when exec succeeds the pipe simply
// closes, and reading end-of-file means the program runs.
//
// The worker thread may still exist when we fork, so between fork and exec
// the children only make async-signal-safe calls: everything they need
// (argument vector, descriptor limit) is prepared before the fork.
#include "platform/session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/own_environment.h"
#include "platform/syscall_numbers.h"

namespace kavel {
namespace {

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

// Arguments as execv wants them; the strings must outlive it.
std::vector<char*> exec_vector(const std::vector<std::string>& argv) {
  std::vector<char*> vector;
  for (const std::string& argument : argv) vector.push_back(const_cast<char*>(argument.c_str()));
  vector.push_back(nullptr);
  return vector;
}

// The highest descriptor number worth marking when close_range is missing.
int descriptor_limit() {
  rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 65536;
  return limit.rlim_cur > 65536 ? 65536 : static_cast<int>(limit.rlim_cur);
}

// Lets no descriptor of ours but the standard streams pass into the program
// (the packed file, queues' wake descriptors, the profile's lock).
// close_range is called through syscall() so that the stub does not need a
// newer C library than the machine it lands on.
void close_on_exec_from_3(int limit) {
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
  for (int fd = 3; fd < limit; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Signals we ignore or block would stay ignored or blocked in the program.
void reset_signals() {
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal != SIGKILL && signal != SIGSTOP) ::sigaction(signal, &default_action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void report_and_exit(int report, int error) {
  while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// The grandchild: becomes the program, or reports why it could not.
[[noreturn]] void become_program(const char* program, char* const* argv, char* const* envp,
                                 const char* directory, int report, int limit) {
  reset_signals();
  if (::chdir(directory) != 0) report_and_exit(report, errno);
  close_on_exec_from_3(limit);
  ::execve(program, argv, envp);
  report_and_exit(report, errno);
}

int wait_for_exit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Reads the errno a child reported; 0 when the pipe closed without one.
int read_report(int report) {
  int error = 0;
  ssize_t got;
  while ((got = ::read(report, &error, sizeof error)) < 0 && errno == EINTR) {
  }
  return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  text.remove_prefix(text.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// Saves, resets and on failure restores what exec_in_terminal changes in
// our own process before it tries to exec.
class ExecPreparation {
 public:
  ExecPreparation() {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, &saved_mask_);
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
      ignored_[signal] = false;
      struct sigaction current;
      if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        ignored_[signal] = ::sigaction(signal, &default_action, nullptr) == 0;
      }
    }
  }
  ~ExecPreparation() {
    struct sigaction ignore_action = {};
    ignore_action.sa_handler = SIG_IGN;
    for (int signal = 1; signal < NSIG; ++signal) {
      if (ignored_[signal]) ::sigaction(signal, &ignore_action, nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
  }
  ExecPreparation(const ExecPreparation&) = delete;
  ExecPreparation& operator=(const ExecPreparation&) = delete;

 private:
  sigset_t saved_mask_;
  bool ignored_[NSIG];
};

}  // namespace

ShellWordsStatus setup_command(std::string_view full_name, std::string_view arguments_text,
                               SetupCommand& command) {
  std::vector<std::string> words;
  ShellWordsStatus status = split_shell_words(arguments_text, words);
  if (status != ShellWordsStatus::kOk) return status;

  std::string_view file_name = full_name.substr(full_name.rfind('/') + 1);
  bool is_script = ends_with_ignoring_case(file_name, ".sh") ||
                   ends_with_ignoring_case(file_name, ".cmd") ||
                   ends_with_ignoring_case(file_name, ".bat");
  command.argv.clear();
  if (is_script) {
    command.program = "/bin/sh";
    // "--" so that no name, however odd, is read as an option of the shell.
    command.argv = {"/bin/sh", "--", std::string(full_name)};
  } else {
    command.program = std::string(full_name);
    command.argv = {std::string(full_name)};
  }
  command.argv.insert(command.argv.end(), words.begin(), words.end());
  return ShellWordsStatus::kOk;
}

int start_detached(const std::string& program, const std::vector<std::string>& argv,
                   const std::string& start_directory, SessionMode mode) {
  if (argv.empty()) return EINVAL;
  std::vector<char*> exec_argv = exec_vector(argv);
  std::vector<char*> exec_envp = started_program_environment();
  int limit = descriptor_limit();
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;

  pid_t child = ::fork();
  if (child < 0) {
    int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return error;
  }
  if (child == 0) {
    ::close(report[0]);
    if (mode != SessionMode::kTerminal) ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild < 0) report_and_exit(report[1], errno);
    if (grandchild == 0) {
      become_program(program.c_str(), exec_argv.data(), exec_envp.data(), start_directory.c_str(), report[1],
                     limit);
    }
    ::_exit(0);
  }

  ::close(report[1]);
  int wait_error = wait_for_exit(child);
  int error = read_report(report[0]);
  ::close(report[0]);
  return error != 0 ? error : wait_error;
}

int run_and_wait(const std::string& program, const std::vector<std::string>& argv,
                 const std::string& start_directory, int& wait_status,
                 const std::function<void(pid_t)>& started) {
  if (argv.empty()) return EINVAL;
  std::vector<char*> exec_argv = exec_vector(argv);
  std::vector<char*> exec_envp = started_program_environment();
  int limit = descriptor_limit();
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  std::fflush(nullptr);  // what we printed comes before what it prints
  pid_t child = ::fork();
  if (child < 0) {
    int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return error;
  }
  if (child == 0) {
    ::close(report[0]);
    become_program(program.c_str(), exec_argv.data(), exec_envp.data(), start_directory.c_str(), report[1],
                     limit);
  }
  ::close(report[1]);
  int error = read_report(report[0]);
  ::close(report[0]);
  if (error == 0 && started) started(child);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return error != 0 ? error : errno;
  }
  if (error != 0) return error;
  wait_status = status;
  return 0;
}

int exec_in_terminal(const std::string& program, const std::vector<std::string>& argv,
                     const std::string& start_directory) {
  if (argv.empty()) return EINVAL;
  std::vector<char*> exec_argv = exec_vector(argv);
  std::vector<char*> exec_envp = started_program_environment();
  std::fflush(nullptr);  // our last lines must not be lost with our buffers
  int saved_directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (::chdir(start_directory.c_str()) != 0) {
    int error = errno;
    if (saved_directory >= 0) ::close(saved_directory);
    return error;
  }
  int error;
  {
    ExecPreparation preparation;
    // Our descriptors stay close-on-exec after a failure too; the caller
    // is ending anyway and execs nothing else.
    close_on_exec_from_3(descriptor_limit());
    ::execve(program.c_str(), exec_argv.data(), exec_envp.data());
    error = errno;
  }
  if (saved_directory >= 0) {
    // Back to where we were; should even that fail, the caller only ends.
    [[maybe_unused]] int ignored = ::fchdir(saved_directory);
    ::close(saved_directory);
  }
  return error;
}

}  // namespace kavel
