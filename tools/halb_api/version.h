// The version figures HALB_API's texts show. The major figure is the request
// file's format version; the minor figures are fixed texts of their own: the
// help's first page says 12.4, its other pages and the version mismatch
// message say .3.
#pragma once

namespace halb_api {

constexpr int kVersionMinor = 3;
constexpr int kFirstPageVersionMinor = 4;
constexpr char kHostRelease[] = "HALBERON Release 2.01";

}  // namespace halb_api
