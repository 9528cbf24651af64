#pragma once
// A throwaway PostgreSQL cluster in a temporary folder, listening only on a Unix socket in that
// folder, run as an unprivileged user (the server refuses to run as root). Stopped and removed
// when the object goes.

#include <fcntl.h>
#include <filesystem>
#include <libpq-fe.h>
#include <memory>
#include <pwd.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace wordvane::service::testing {

inline const char* kPostgresBin = "/usr/lib/postgresql/15/bin";

class PostgresCluster {
public:
    // Null with error when the cluster cannot be made or started.
    static std::unique_ptr<PostgresCluster> Start(std::string* error)
    {
        std::unique_ptr<PostgresCluster> cluster(new PostgresCluster);
        std::string pattern = (std::filesystem::temp_directory_path() / "wordvane_pg_XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            *error = "no temporary folder";
            return nullptr;
        }
        cluster->folder_ = pattern;
        if (geteuid() == 0) {
            passwd* nobody = getpwnam("nobody");
            if (!nobody || chown(pattern.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
                *error = "cannot hand the folder to the user nobody";
                return nullptr;
            }
            cluster->asUser_ = {"/usr/sbin/runuser", "-u", "nobody", "--"};
        }
        std::string data = pattern + "/data";
        if (cluster->Run({std::string(kPostgresBin) + "/initdb", "-D", data, "-U", "wordvane", "--auth=trust",
                "--no-sync", "-E", "UTF8", "--no-instructions"})
            != 0) {
            *error = "initdb failed";
            return nullptr;
        }
        std::string settings = "-c listen_addresses='' -c unix_socket_directories=" + pattern
            + " -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200";
        if (cluster->Run({std::string(kPostgresBin) + "/pg_ctl", "-D", data, "-o", settings, "-l",
                pattern + "/log", "-w", "-t", "30", "start"})
            != 0) {
            *error = "the server did not start";
            return nullptr;
        }
        cluster->running_ = true;
        return cluster;
    }

    ~PostgresCluster()
    {
        if (running_)
            Run({std::string(kPostgresBin) + "/pg_ctl", "-D", folder_ + "/data", "-m", "immediate", "-w", "stop"});
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }

    std::string Url(const std::string& database = "postgres") const
    {
        return "postgresql://wordvane@/" + database + "?host=" + folder_;
    }

    // A fresh, empty database; false when it could not be made.
    bool CreateDatabase(const std::string& name) const
    {
        PGconn* connection = PQconnectdb(Url().c_str());
        bool made = false;
        if (PQstatus(connection) == CONNECTION_OK) {
            PGresult* result = PQexec(connection, ("CREATE DATABASE " + name).c_str());
            made = PQresultStatus(result) == PGRES_COMMAND_OK;
            PQclear(result);
        }
        PQfinish(connection);
        return made;
    }

private:
    PostgresCluster() = default;

    // Runs a program without a shell, quietly; its exit status, or -1.
    int Run(std::vector<std::string> args) const
    {
        std::vector<std::string> full = asUser_;
        full.insert(full.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : full)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // The server's user must be able to enter the working folder.
        posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
        pid_t pid = -1;
        int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return -1;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string folder_;
    std::vector<std::string> asUser_;
    bool running_ = false;
};

} // namespace wordvane::service::testing
