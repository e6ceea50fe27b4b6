// The stand-in host run as its own process, as an operator runs a dedicated server: its
// standard input is a pipe the test writes console lines into, its output is read back.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

class ServerProcess
{
  public:
    // how long a wait for the server may last before the test gives up (a hang, not timing)
    static constexpr int kGuardSeconds = 180;

    ServerProcess() = default;
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess()
    {
        if (pid_ > 0)
        {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        closeInput();
        if (out_ >= 0)
            close(out_);
    }

    bool start(const std::vector<std::string>& args)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return false;
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0)
        {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(out[1], 2);
            close(in[0]);
            close(in[1]);
            close(out[0]);
            close(out[1]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
        return true;
    }

    void send(const std::string& line)
    {
        std::string text = line + "\n";
        ASSERT_GE(in_, 0);
        ASSERT_EQ(write(in_, text.data(), text.size()), (ssize_t)text.size());
    }
    void closeInput()
    {
        if (in_ >= 0)
            close(in_);
        in_ = -1;
    }
    void signal(int sig) { kill(pid_, sig); }

    // Reads until `text` shows in the output after `from`; false when the process ended
    // or the guard time passed first.
    bool waitFor(const std::string& text, size_t from = 0)
    {
        return readUntil([&] { return output_.find(text, from) != std::string::npos; });
    }
    // The output a console command gave: the command, then an echoed mark waited for.
    std::string command(const std::string& line)
    {
        const std::string mark = "@@done " + std::to_string(++marks_);
        size_t from = output_.size();
        send(line);
        send("echo " + mark);
        EXPECT_TRUE(waitFor(mark, from)) << line << "\n" << output_.substr(from);
        size_t end = output_.find(mark, from);
        return output_.substr(from, end == std::string::npos ? std::string::npos : end - from);
    }
    // The exit code after the process ended (128 + the signal when a signal ended it). The
    // output is read to its end without the guard: a run of many frames on a slow machine
    // may take longer, and a process left writing into a full pipe would never end.
    int finish()
    {
        readUntil([] { return false; }, false);
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_)
            return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    const std::string& output() const { return output_; }

  private:
    template <typename Done> bool readUntil(Done done, bool guarded = true)
    {
        auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(kGuardSeconds);
        while (!done())
        {
            if (out_ < 0 || (guarded && std::chrono::steady_clock::now() > guard))
                return false;
            struct pollfd p = {out_, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0)
                continue;
            char buf[65536];
            ssize_t n = read(out_, buf, sizeof(buf));
            if (n <= 0)
            {
                close(out_);
                out_ = -1;
                return done();
            }
            output_.append(buf, (size_t)n);
        }
        return true;
    }

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int marks_ = 0;
    std::string output_;
};
