// SPDX-License-Identifier: MIT
// A second user on the machine, for tests that need one: a throwaway system account, made when
// missing. Only root can play it; other tests skip.
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace e2e {

constexpr char OtherUserName[] = "velmo-other";

struct OtherUser {
  bool Found = false;
  uid_t Uid = 0;
  gid_t Gid = 0;
};

// Several tests may make it at once; useradd takes a lock, so a clash is tried again.
inline OtherUser FindOtherUser() {
  OtherUser user;
  if (geteuid() != 0) return user;
  for (int attempt = 0; attempt < 5 && getpwnam(OtherUserName) == nullptr; ++attempt) {
    if (std::system("useradd --system --no-create-home --shell /usr/sbin/nologin velmo-other "
                    ">/dev/null 2>&1") != 0)
      usleep(200 * 1000);
  }
  passwd* entry = getpwnam(OtherUserName);
  if (entry == nullptr) return user;
  user.Found = true;
  user.Uid = entry->pw_uid;
  user.Gid = entry->pw_gid;
  return user;
}

}  // namespace e2e
