// A real PostgreSQL 15 server of the test's own, in a temporary folder: made with initdb,
// listening on a Unix socket in that folder only, stopped and removed at the end. As root it
// runs as the unprivileged "postgres" user (initdb refuses root). Our own role "tovrik" is
// trusted; every other role logs in with a password (SCRAM).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dirs.h"

namespace tovrik::testing {

inline constexpr const char* kPostgresBin = "/usr/lib/postgresql/15/bin";

class PostgresServer {
 public:
  PostgresServer() {
    const passwd* postgres = ::getpwnam("postgres");
    asRoot_ = ::geteuid() == 0;
    if (asRoot_) {
      if (postgres == nullptr) {
        error_ = "no user postgres to run the server as";
        return;
      }
      (void)!::chown(dir_.path().c_str(), postgres->pw_uid, postgres->pw_gid);
    }
    const std::string bin = kPostgresBin;
    if (Run({bin + "/initdb", "-D", data(), "-A", "trust", "-U", "tovrik", "-E", "UTF8"}) != 0) {
      error_ = "initdb failed";
      return;
    }
    std::ofstream(std::filesystem::path(data()) / "pg_hba.conf")
        << "local all tovrik trust\nlocal all all scram-sha-256\n";
    const std::string options = "-k " + dir_.path().string() + " -c listen_addresses='' -p " +
                                std::to_string(kPort) + " -c fsync=off";
    if (Run({bin + "/pg_ctl", "-D", data(), "-o", options, "-l", (dir_ / "log").string(), "-w",
             "start"}) != 0) {
      error_ = "the server did not start: " + ReadFile(dir_ / "log");
      return;
    }
    running_ = true;
  }
  ~PostgresServer() { Stop(); }
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  void Stop() {
    if (!running_) return;
    Run({std::string(kPostgresBin) + "/pg_ctl", "-D", data(), "-m", "immediate", "-w", "stop"});
    running_ = false;
  }
  bool Start() {
    const std::string options = "-k " + dir_.path().string() + " -c listen_addresses='' -p " +
                                std::to_string(kPort) + " -c fsync=off";
    running_ = Run({std::string(kPostgresBin) + "/pg_ctl", "-D", data(), "-o", options, "-l",
                    (dir_ / "log").string(), "-w", "start"}) == 0;
    return running_;
  }

  bool ok() const { return running_; }
  const std::string& error() const { return error_; }

  // The URL of `database` for `user` (a password, if any, comes from elsewhere).
  std::string Url(const std::string& database, const std::string& user = "tovrik") const {
    return "postgresql://" + user + "@/" + database + "?host=" + dir_.path().string() +
           "&port=" + std::to_string(kPort);
  }

  // Runs SQL as "tovrik" in `database`; the rows, columns joined by "|". Fails the test on
  // an error.
  std::vector<std::string> Sql(const std::string& database, const std::string& sql) const {
    std::vector<std::string> rows;
    PGconn* conn = PQconnectdb(Url(database).c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
      ADD_FAILURE() << PQerrorMessage(conn);
    } else {
      PGresult* result = PQexec(conn, sql.c_str());
      const ExecStatusType status = PQresultStatus(result);
      if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        ADD_FAILURE() << PQerrorMessage(conn) << " in " << sql;
      }
      for (int r = 0; r < PQntuples(result); ++r) {
        std::string row;
        for (int c = 0; c < PQnfields(result); ++c) {
          if (c > 0) row += '|';
          row += PQgetisnull(result, r, c) ? "NULL" : PQgetvalue(result, r, c);
        }
        rows.push_back(row);
      }
      PQclear(result);
    }
    PQfinish(conn);
    return rows;
  }

 private:
  static constexpr int kPort = 5433;

  std::string data() const { return (dir_ / "data").string(); }

  // Runs a server program, as "postgres" when we are root; its exit status.
  int Run(std::vector<std::string> args) const {
    if (asRoot_) args.insert(args.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
    const pid_t child = ::fork();
    if (child == 0) {
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      const int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, STDOUT_FILENO);
      ::dup2(quiet, STDERR_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  TempDir dir_;
  bool asRoot_ = false;
  bool running_ = false;
  std::string error_;
};

// A fixture whose suite shares one PostgreSQL server and whose every test gets a new database
// of its own, named after `prefix` ("team1", "team2", ...).
class PostgresDatabaseTest : public ::testing::Test {
 protected:
  explicit PostgresDatabaseTest(std::string prefix) : prefix_(std::move(prefix)) {}
  static void SetUpTestSuite() { server_ = new PostgresServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server_->ok()) << server_->error();
    database_ = prefix_ + std::to_string(++databases_);
    server_->Sql("postgres", "CREATE DATABASE " + database_);
  }

  std::string Url() const { return server_->Url(database_); }
  std::vector<std::string> Sql(const std::string& sql) const {
    return server_->Sql(database_, sql);
  }

  inline static PostgresServer* server_ = nullptr;
  inline static int databases_ = 0;
  std::string database_;

 private:
  std::string prefix_;
};

}  // namespace tovrik::testing
