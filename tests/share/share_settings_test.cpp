// The sharing settings: values checked as conf.ini lines and flags give them, read from both
// conf.ini files and rewritten without touching the file's other lines.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>

#include "config/conf.h"
#include "share/share_settings.h"
#include "share/share_setup.h"
#include "share_fixtures.h"
#include "support/temp_dirs.h"

namespace tovrik {
namespace {

// Each case starts from default settings, so ApplyShareSetting is judged one value at a time. A
// good value must read back through ShareSettingText in its stored form: " 99999 " is trimmed to
// 99999, "dl1abc" becomes DL1ABC and "SAT1-0" drops its zero SSID to SAT1. A bad value must return
// an error that contains the expected text.
TEST(ShareSettings, ChecksEachValue) {
  struct Case {
    std::string key, value;
    std::string error;   // a part of the error; empty when the value is good
    std::string stored;  // ShareSettingText after a good value
  };
  // The good cases sit on the edges of each range, such as -90, -180, port 65535 and SSID 15, so
  // that both ends of what is accepted are fixed.
  const Case cases[] = {
      {"NORAD", "43880", "", "43880"},
      {"norad", " 99999 ", "", "99999"},
      {"NORAD", "0", "NORAD: '0' is not a catalogue number", ""},
      {"NORAD", "1000000000", "not a catalogue number", ""},
      {"NORAD", "-5", "not a catalogue number", ""},
      {"NORAD", "12a", "not a catalogue number", ""},
      {"CALLSIGN", "dl1abc", "", "DL1ABC"},
      {"CALLSIGN", "DL1ABC-7", "", "DL1ABC-7"},
      {"CALLSIGN", "PA/DL1ABC", "", "PA/DL1ABC"},
      {"CALLSIGN", "hello world", "CALLSIGN: 'hello world' is not a call sign", ""},
      {"CALLSIGN", "ABCDEF", "is not a call sign", ""},  // no digit
      {"CALLSIGN", "12345", "is not a call sign", ""},   // no letter
      {"CALLSIGN", "DL1ABC-16", "is not a call sign", ""},
      {"CALLSIGN", "/DL1ABC", "is not a call sign", ""},
      {"SAT_CALLSIGN", "sat1", "", "SAT1"},
      {"SAT_CALLSIGN", "SAT1-0", "", "SAT1"},
      {"SAT_CALLSIGN", "SAT1-15", "", "SAT1-15"},
      {"SAT_CALLSIGN", "TOOLONG", "is not an AX.25 call sign", ""},
      {"SAT_CALLSIGN", "SAT/1", "is not an AX.25 call sign", ""},
      {"LATITUDE", "48.1372", "", "48.1372"},
      {"LATITUDE", "-90", "", "-90"},
      {"LATITUDE", "+12.5", "", "12.5"},
      {"LATITUDE", "\t48.1\t", "", "48.1"},  // tabs are trimmed like spaces
      {"LATITUDE", "90.0001", "LATITUDE: '90.0001' is not a number of degrees from -90 to 90", ""},
      {"LATITUDE", "48,1372", "not a number of degrees", ""},  // a comma is no decimal point
      {"LATITUDE", "1e1", "not a number of degrees", ""},
      {"LATITUDE", "nan", "not a number of degrees", ""},
      {"LATITUDE", "12.", "not a number of degrees", ""},
      {"LONGITUDE", "-180", "", "-180"},
      {"LONGITUDE", "180.5", "from -180 to 180", ""},
      {"SIDS_URL", "http://127.0.0.1:8080/Api/Telemetry/", "",
       "http://127.0.0.1:8080/Api/Telemetry/"},
      {"SIDS_URL", "HTTPS://db.example.org/x", "", "HTTPS://db.example.org/x"},
      {"SIDS_URL", "ftp://db.example.org/", "is not an http:// or https:// address", ""},
      {"SIDS_URL", "http://a b/", "is not an http:// or https:// address", ""},
      {"SIDS_URL", "https:///path", "is not an http:// or https:// address", ""},
      // Fault: a port that does not exist passed.
      {"SIDS_URL", "http://127.0.0.1:65536/api/",
       "SIDS_URL: 'http://127.0.0.1:65536/api/' names "
       "no port from 1 to 65535",
       ""},
      {"SIDS_URL", "https://[::1]:99999", "names no port from 1 to 65535", ""},
      {"SIDS_URL", "http://user:pw@host:0/", "names no port from 1 to 65535", ""},
      {"SIDS_URL", "http://host:8o/", "names no port from 1 to 65535", ""},
      {"SIDS_URL", "http://host:65535/a:b?c=d:e", "", "http://host:65535/a:b?c=d:e"},
      {"SIDS_URL", "http://user:pw@[::1]:8080/x", "", "http://user:pw@[::1]:8080/x"},
      {"SIDS_URL", "http://[::1]/x", "", "http://[::1]/x"},
      {"SIDS_TIMEOUT", "5", "", "5"},
      {"SIDS_TIMEOUT", "601", "from 1 to 600", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + "=" + c.value);
    ShareSettings settings;
    // A rejected value is compared against this copy, so any field that ApplyShareSetting changed
    // before it failed shows up as a difference.
    const ShareSettings before = settings;
    const auto error = ApplyShareSetting(settings, c.key, c.value);
    if (c.error.empty()) {
      // The streamed *error is evaluated only when the check fails, and that is exactly when the
      // optional holds a message.
      EXPECT_FALSE(error) << *error;
      // Some keys in the table are lower case, such as "norad", and ApplyShareSetting accepts
      // them. ShareSettingText is given the upper-case key, and the cast to unsigned char keeps
      // toupper defined for bytes above 127.
      std::string key = c.key;
      for (char& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      EXPECT_EQ(ShareSettingText(settings, key), c.stored);
    } else {
      // ASSERT_TRUE returns from the whole test, not just this iteration. A bad value that is
      // wrongly accepted therefore ends the remaining cases, and the next line never dereferences
      // an empty error.
      ASSERT_TRUE(error);
      EXPECT_NE(error->find(c.error), std::string::npos) << *error;
      EXPECT_EQ(settings, before);  // a bad value changes nothing
    }
  }
}

// The text mixes a commented-out SIDS_URL, a key sharing does not use, a lower-case key with
// spaces around '=', and all three line ends. The URL must keep its mixed case, while both call
// signs are upper-cased.
TEST(ShareSettings, ConfKeysIgnoreCaseAndTheUrlKeepsItsCase) {
  const std::string text =
      "# SIDS_URL=http://commented.out/\r\n"
      "IMAGE_PATH=/home/me/shots/\r\n"
      "sids_url = http://Example.org/Api/Telemetry/\r\n"
      "Norad=1\rNORAD=43880\n"  // CR, LF and CR LF all end lines; the last line wins
      " callsign = dl1abc\n"
      "LATITUDE=48.1372\n"
      "LONGITUDE=-11.5761\n"
      "SAT_CALLSIGN=sat1\n"
      "LATITUDE\t=1\n";  // a tab stays in the key, which matches nothing
  ShareSettings settings;
  std::vector<std::string> errors;
  // The second argument of ParseConf names the source, and the errors later carry it as a prefix.
  ApplyShareConf(ParseConf(text, "conf.ini"), settings, errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(settings.url, "http://Example.org/Api/Telemetry/");
  EXPECT_EQ(settings.norad, 43880u);
  EXPECT_EQ(settings.callsign, "DL1ABC");
  EXPECT_EQ(settings.latitude, 48.1372);
  EXPECT_EQ(settings.longitude, -11.5761);
  EXPECT_EQ(settings.satCallsign, "SAT1");
  // After this file, every field that sharing requires is set.
  EXPECT_TRUE(MissingShareSettings(settings).empty());

  // The same settings and error list are reused here. Each bad value adds one error, which makes
  // two. rfind at position 0 is a prefix test: the message must begin with the file name, then the
  // key, then the quoted value.
  ApplyShareConf(ParseConf("NORAD=x\nLONGITUDE=500\n", "/etc/conf.ini"), settings, errors);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].rfind("/etc/conf.ini: NORAD: 'x'", 0), 0u) << errors[0];
}

TEST(ShareSettings, MissingNamesWhatSharingStillNeeds) {
  ShareSettings settings;
  // Default settings lack all five of these fields, and SIDS_URL is not among the names reported.
  EXPECT_EQ(MissingShareSettings(settings),
            (std::vector<std::string_view>{"NORAD", "CALLSIGN", "LATITUDE", "LONGITUDE",
                                           "SAT_CALLSIGN"}));
  // Setting NORAD and LATITUDE removes just those two names, and the names that remain keep their
  // order.
  settings.norad = 1;
  settings.latitude = 0;  // zero is a position, not a missing one
  EXPECT_EQ(MissingShareSettings(settings),
            (std::vector<std::string_view>{"CALLSIGN", "LONGITUDE", "SAT_CALLSIGN"}));
}

// The one set-up every way of sharing starts from: what is missing as one text, else the
// sharer's options from the settings.
TEST(ShareSetup, NamesWhatIsMissingOrGivesTheSharersOptions) {
  // The missing names are joined with ", " in the order MissingShareSettings gives them.
  EXPECT_EQ(SetUpSharing(ShareSettings{}).missing,
            "NORAD, CALLSIGN, LATITUDE, LONGITUDE, SAT_CALLSIGN");
  ShareSettings settings = testing::StationSettings("http://example.org/api/");
  settings.timeoutSeconds = 7;
  // The second argument becomes the options' folder. The timeout in whole seconds becomes a chrono
  // duration, so 7 gives seconds(7).
  const ShareSetup setup = SetUpSharing(settings, "/var/spool/tovrik");
  EXPECT_TRUE(setup.complete());
  EXPECT_EQ(setup.missing, "");
  EXPECT_EQ(setup.options.url, "http://example.org/api/");
  EXPECT_EQ(setup.options.folder, "/var/spool/tovrik");
  EXPECT_EQ(setup.options.timeout, std::chrono::seconds(7));

  // Clearing a single field makes the set-up incomplete, and the missing text then names only that
  // field.
  settings.satCallsign.clear();
  EXPECT_FALSE(SetUpSharing(settings).complete());
  EXPECT_EQ(SetUpSharing(settings).missing, "SAT_CALLSIGN");
}

TEST(ShareSettings, UpdateKeepsOtherLinesAndTheLineEnds) {
  ShareSettings settings;
  settings.url = "http://Local.Server/Api/";
  settings.norad = 43880;
  settings.callsign = "DL1ABC";
  settings.latitude = 48.1372;
  settings.longitude = -11.5761;
  struct Case {
    std::string name, before, after;
  };
  // In the CR LF case, the first NORAD line is rewritten in place as NORAD=43880. The later NORAD
  // and the SAT_CALLSIGN, which is unset in these settings, are removed. The unterminated TNC line
  // gets a CR LF. Keys not yet present are appended in the order SIDS_URL, CALLSIGN, LATITUDE,
  // LONGITUDE, using the file's own line end.
  const Case cases[] = {
      {"empty file", "",
       "SIDS_URL=http://Local.Server/Api/\nNORAD=43880\nCALLSIGN=DL1ABC\nLATITUDE=48.1372\n"
       "LONGITUDE=-11.5761\n"},
      {"CR LF file, a key replaced in place, its duplicate and an unset key dropped",
       "# mine\r\nnorad = 1\r\nIMAGE_PATH=/x/\r\nNORAD=2\r\nSAT_CALLSIGN=OLD\r\nTNC=h:1",
       "# mine\r\nNORAD=43880\r\nIMAGE_PATH=/x/\r\nTNC=h:1\r\nSIDS_URL=http://Local.Server/Api/\r\n"
       "CALLSIGN=DL1ABC\r\nLATITUDE=48.1372\r\nLONGITUDE=-11.5761\r\n"},
      {"comments and lines without '=' stay", "#NORAD=5\nSCREENSHOT\n",
       "#NORAD=5\nSCREENSHOT\nSIDS_URL=http://Local.Server/Api/\nNORAD=43880\nCALLSIGN=DL1ABC\n"
       "LATITUDE=48.1372\nLONGITUDE=-11.5761\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each result is then parsed and applied again, so whatever UpdateShareConf writes must read
    // back as settings equal to those it was given.
    const std::string after = UpdateShareConf(c.before, settings);
    EXPECT_EQ(after, c.after);
    ShareSettings read;
    std::vector<std::string> errors;
    ApplyShareConf(ParseConf(after), read, errors);
    EXPECT_EQ(read, settings);
  }
}

// Fault: a setting of the file beside the program could not be undone in the user's file:
// clearing the server wrote nothing, and that file's server came back.
TEST(ShareSettings, UpdateStatesWhatTheFileBesideTheProgramSets) {
  // The file beside the program sets a server, a timeout and NORAD. The user's file must
  // contradict each of them for the chosen settings to survive the merge.
  const ConfValues beside =
      ParseConf("SIDS_URL=http://team.example/api/\nSIDS_TIMEOUT=5\nNORAD=1\n", "beside");
  ShareSettings chosen;  // the default server and wait, no NORAD
  chosen.callsign = "DL1ABC";
  // NORAD is written empty because the chosen settings have none while the file beside sets one.
  // The default server and the default wait of 30 are written out because that file names other
  // values. CALLSIGN is added because it is new.
  const std::string user = UpdateShareConf("NORAD=7\n", chosen, beside);
  EXPECT_EQ(user,
            "NORAD=\nSIDS_URL=https://db.satnogs.org/api/telemetry/\nCALLSIGN=DL1ABC\n"
            "SIDS_TIMEOUT=30\n");

  // Read back by the rule, the user's choice holds.
  ConfValues merged = beside;
  // Each key from the user's file replaces the same key from the file beside the program.
  for (auto& [key, value] : ParseConf(user, "user")) merged[key] = value;
  ShareSettings read;
  std::vector<std::string> errors;
  ApplyShareConf(merged, read, errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(read, chosen);
}

TEST(ShareSettings, TheUsersConfWinsOverTheProgramFolders) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir / "cfg/tovrik-decoder");
  std::filesystem::create_directories(dir / "prog");
  dir.Write("prog/conf.ini", "NORAD=1\r\nCALLSIGN=DL1ABC\r\n");
  dir.Write("cfg/tovrik-decoder/conf.ini", "NORAD=43880\n");
  // XDG_CONFIG_HOME is pointed into the temporary directory so that the user's conf.ini is found
  // there. Its old value is saved first so it can be restored, or the variable unset, once the
  // settings are read.
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
  std::vector<std::string> errors;
  // The user's NORAD=43880 replaces the 1 from the program folder's file. CALLSIGN is set only in
  // the program folder's file, so that value comes through.
  const ShareSettings settings =
      ShareSettingsFromConf(ReadConf(ProgramConfFiles(dir / "prog")), errors);
  // The variable is put back before any check runs, so the environment is left as other tests
  // found it.
  old != nullptr ? ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(settings.norad, 43880u);
  EXPECT_EQ(settings.callsign, "DL1ABC");
}

}  // namespace
}  // namespace tovrik
