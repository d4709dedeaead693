// The small rules the flow and the launcher work by: the default
// destination, the destination record's key, the space asked for, and where
// a setup program name leads.
#include <gtest/gtest.h>

#include <filesystem>

#include "flow_fixture.h"
#include "shell/delivery_flow.h"
#include "shell/setup_launcher.h"
#include "shell/start_up.h"

namespace kavel::test {
namespace {

TEST(DefaultDestinationTest, IsTheHomeJoinedWithTheNameWithoutItsLastExtension) {
  const struct {
    const char* packed;
    const char* expected;
  } cases[] = {
      {"/home/ann/Downloads/pkg.run", "/home/ann/pkg"},
      {"/home/ann/Downloads/pkg.tar.run", "/home/ann/pkg.tar"},
      {"/home/ann/Downloads/pkg", "/home/ann/pkg"},
      {"/home/ann/.hidden", "/home/ann/.hidden"},
      {"/opt/v1.0/setup", "/home/ann/setup"},
  };
  for (const auto& c : cases) EXPECT_EQ(default_destination("/home/ann", c.packed), c.expected) << c.packed;
  EXPECT_EQ(default_destination("/", "/x/pkg.run"), "/pkg");
}

TEST(DestinationRecordTest, KeyIsTheUpperCasedFileNameAndTheSizeHasRoomToSpare) {
  EXPECT_EQ(destination_record_key("/home/ann/Downloads/Pkg-2.run"), "PKG-2.RUN");
  EXPECT_EQ(required_destination_size(40000000u), 48000000u);
  EXPECT_EQ(required_destination_size(4294967295u), 5153960754u);
  EXPECT_EQ(required_destination_size(0), 0u);
}

TEST(LocateSetupProgramTest, LooksBelowTheDestinationOnly) {
  ScratchDirectory dir;
  std::filesystem::create_directories(dir.path + "/bin");
  std::ofstream(dir.path + "/bin/SETUP.SH") << "exit 0\n";
  const struct {
    const char* name;
    int result;
    const char* full_name;  // relative to the destination
  } cases[] = {
      {"bin\\SETUP.SH", 0, "bin/SETUP.SH"},
      {".\\bin/SETUP.SH", 0, "bin/SETUP.SH"},
      {"C:\\bin\\SETUP.SH", 2, nullptr},  // a drive-rooted name is absolute
      {"C:bin\\SETUP.SH", 2, nullptr},  // refused like a member of that name
      {"MISSING.SH", 2, nullptr},
      {"nodir\\SETUP.SH", 3, nullptr},
      {"bin\\..\\bin\\SETUP.SH", 2, nullptr},
      {"/bin/sh", 2, nullptr},
      {"", 2, nullptr},
  };
  for (const auto& c : cases) {
    std::string full_name;
    std::string start_directory;
    EXPECT_EQ(locate_setup_program(dir.path, c.name, full_name, start_directory), c.result) << c.name;
    if (c.full_name != nullptr) {
      EXPECT_EQ(full_name, dir.path + "/" + c.full_name) << c.name;
      EXPECT_EQ(start_directory, dir.path + "/bin") << c.name;
    }
  }
}

}  // namespace
}  // namespace kavel::test
