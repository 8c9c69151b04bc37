// The MaxMind DB export as real readers see it: libmaxminddb (a C host and
// mmdblookup), python3-maxminddb and nginx's geoip2 module, each started
// here. Kit-built inputs cover IPv6 and the ipdb fields; the real editions
// are checked range by range against gazet.dat's own answers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/console.h"
#include "export/mmdb_writer.h"
#include "tests/kit/address.h"
#include "tests/kit/background_process.h"
#include "tests/kit/ipdb_model_builder.h"
#include "tests/kit/loopback_http.h"
#include "tests/kit/missing_need.h"
#include "tests/kit/mmdb_listing.h"
#include "tests/kit/model_builder.h"
#include "tests/kit/real_gazet.h"
#include "tests/kit/real_ipdb.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

// Builds small models in memory, writes them with writeMmdbFile into a fresh folder and starts
// outside readers on the file, comparing their output with texts spelled out here or with a
// listing of the same model. The MmdbConsumers tests draw on shared input builders. The
// MmdbRealEdition tests go through the tool instead: SetUp exports a whole edition and reads the
// same input again as models for the expected answers. Each test checks that its reader is
// installed before it starts it. The epoch passed to writeMmdbFile is a constant, not the time of
// the run.
constexpr uint64_t kEpoch = 1789565555;

// True for anything stat can reach, a folder included; whether it can be run is not tested.
bool installed(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// package must be a string literal, as it is joined to its neighbours by adjacency, while path may
// be an expression and is evaluated again for the message.
#define REQUIRE_INSTALLED(path, package)                                                      \
  if (!installed(path)) {                                                                     \
    GAZET_MISSING_NEED(std::string(path) + " missing: install " package " (scripts/setup.sh)"); \
  }

// Packs the eight groups into two 64-bit halves, g0 and g4 topmost: 2001:db8:: gives
// 0x20010db800000000 and 0. Each group is widened before its shift, since shifting a promoted
// 32-bit int by 32 or 48 would be undefined.
constexpr Address6 ip6(uint16_t g0, uint16_t g1, uint16_t g2, uint16_t g3, uint16_t g4, uint16_t g5,
                       uint16_t g6, uint16_t g7) {
  return {uint64_t(g0) << 48 | uint64_t(g1) << 32 | uint64_t(g2) << 16 | g3,
          uint64_t(g4) << 48 | uint64_t(g5) << 32 | uint64_t(g6) << 16 | g7};
}

// The fields, in order, are expected back as country, subdivision, city, district, organization,
// isp, country code and continent code. The reader tests also expect gazet.country to join the
// filled ones among the first four with a dash, and gazet.area to be the isp, or the organization
// where the isp is empty.
const IpdbPlace kIana{"IANA", "", "", "", "", "保留地址", "", ""};
// Has both an organization and an isp, so it shows which one wins: the area must be 电信, and 某网吧
// appears only under traits.
const IpdbPlace kHaidian{"中国", "北京", "北京", "海淀区", "某网吧", "电信", "CN", "AS"};
const IpdbPlace kSchool{"中国", "广东", "广州", "", "梅花中学", "", "CN", "AS"};
const IpdbPlace kNothing{};
const IpdbPlace kGoogle{"美国", "", "", "", "谷歌公司DNS服务器", "", "US", "NA"};
const IpdbPlace kTokyo{"日本", "东京都", "", "", "", "NTT", "JP", "AS"};
// Sits on the last IPv4 range; its two texts are expected again in the metadata, joined by a space
// as the description.
const IpdbPlace kEdition{"纯真网络", "", "", "", "", "2026年09月16日IP数据", "", ""};
const IpdbPlace kLocal{"本机地址", "", "", "", "", "", "", ""};
const IpdbPlace kUnicom{"中国", "北京", "北京", "", "", "联通", "CN", "AS"};
// Covers ::fffe:0:0/96, the block directly below the mapped one. The two prefixes differ in their
// last bit alone, so a mapping attached one branch off would show up here.
const IpdbPlace kBelowMapped{"中国", "上海", "上海", "", "", "移动", "CN", "AS"};
const IpdbPlace kTop{"德国", "", "", "", "", "Hetzner", "DE", "EU"};

// Every edge of the tree: single addresses, both ends of both spaces,
// gaps, a place without texts, IPv6 inside ::/96 (where IPv4 wins) and on
// both sides of ::ffff:0:0/96.
IpdbModelBuilder ipdbInput() {
  IpdbModelBuilder b;
  b.add4(ip(0, 0, 0, 0), ip(0, 255, 255, 255), kIana)
      .add4(ip(1, 0, 0, 0), ip(1, 0, 0, 255), kHaidian)
      .add4(ip(1, 0, 1, 0), ip(1, 0, 1, 0), kSchool)
      .add4(ip(1, 0, 4, 0), ip(1, 0, 4, 255), kNothing)
      .add4(ip(8, 8, 8, 0), ip(8, 8, 8, 255), kGoogle)
      .add4(ip(8, 8, 9, 0), ip(8, 8, 9, 9), kTokyo)
      .add4(ip(8, 8, 9, 10), ip(8, 8, 9, 10), kSchool)
      .add4(ip(255, 255, 255, 0), ip(255, 255, 255, 255), kEdition)
      .add6(ip6(0, 0, 0, 0, 0, 0, 0, 1), ip6(0, 0, 0, 0, 0, 0, 0, 1), kLocal)
      .add6(ip6(0, 0, 0, 0, 0, 0xfffe, 0, 0), ip6(0, 0, 0, 0, 0, 0xfffe, 0xffff, 0xffff), kBelowMapped)
      .add6(ip6(0, 0, 0, 0, 1, 0, 0, 0), ip6(0, 0, 0, 0, 1, 0, 0, 0), kUnicom)
      .add6(ip6(0x2001, 0xdb8, 0, 0, 0, 0, 0, 0), ip6(0x2001, 0xdb8, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff),
            kUnicom)
      .add6(ip6(0x2001, 0xdb9, 0, 0, 0, 0, 0, 0), ip6(0x2001, 0xdb9, 0, 0, 0, 0, 0, 0x00ff), kHaidian)
      .add6(ip6(0xffff, 0xffff, 0, 0, 0, 0, 0, 0), kTopAddress6, kTop)
      .finish();
  return b;
}

// An input as a QQwry file gives it: IPv4 texts alone.
Model qqwryInput() {
  ModelBuilder b(true);
  b.add(ip(0, 255, 255, 255), "IANA", "保留地址")
      .add(ip(1, 0, 0, 0), "美国", "")
      .add(ip(1, 0, 0, 255), "", "")
      .add(ip(8, 8, 8, 7), "美国", "某地")
      .add(ip(8, 8, 8, 8), "美国加利福尼亚州", "谷歌公司DNS服务器")
      .add(ip(255, 255, 254, 255), "IANA", "保留地址")
      .add(ip(255, 255, 255, 255), "纯真网络", "2024年01月17日IP数据");
  Model m = b.take();
  // The builder's texts are UTF-8; the model's are GBK.
  for (TextEntry& e : m.texts.entries) {
    std::string gbk;
    EXPECT_TRUE(utf8ToGbk(e.text, &gbk));
    // gbk ends with this pass of the loop, so the entry needs a copy that lives in the model's
    // arena.
    e.text = m.texts.arena.copy(gbk);
  }
  return m;
}

// Texts enough to pass the 2^24 that 24-bit records reach: 28-bit records.
Model largeTextInput() {
  ModelBuilder b;
  // 6000 texts of more than 3000 bytes make over 18,000,000, above 2^24 = 16,777,216. The number
  // in front makes each text different; the repeated letter alone would give only 26 texts.
  for (uint32_t i = 0; i < 6000; ++i) {
    b.add(i * 256 + 255, std::to_string(i) + std::string(3000, char('a' + i % 26)), "CZ88.NET");
  }
  b.add(UINT32_MAX, "", "");
  return b.take();
}

// The host's listing of what every range must answer.
std::string listingOf(const Model& model, const Model6* model6) {
  std::string out;
  appendMmdbListing(model, &out);
  if (model6 != nullptr) appendMmdbListing(*model6, &out);
  return out;
}

std::string writeExport(const TempDir& dir, const MmdbInput& input) {
  std::string path = dir.file("gazet.mmdb");
  MmdbOutcome outcome = writeMmdbFile(input, kEpoch, path);
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
  // that returns a string. After a failed write the test is marked as failed but still gets the
  // path.
  EXPECT_EQ(outcome.status, MmdbStatus::kWritten);
  return path;
}

TEST(MmdbConsumers, HostFindsEveryRangeOfKitInputs) {
  REQUIRE_INSTALLED(std::string(GAZET_MMDB_HOST_PATH), "libmaxminddb-dev (then configure again)");
  // The cases hold pointers into these three, so they have to outlive the array.
  const IpdbModelBuilder ipdb = ipdbInput();
  const Model qqwry = qqwryInput();
  const Model large = largeTextInput();
  struct Case {
    const char* name;
    MmdbInput input;
    uint32_t recordSize;
  } cases[] = {
      {"QQwry texts", {&qqwry, nullptr, nullptr}, 24},
      {"ipdb with IPv6", {&ipdb.model(), &ipdb.model6(), &ipdb.details()}, 24},
      {"ipdb IPv6 texts without fields", {&ipdb.model(), &ipdb.model6(), nullptr}, 24},
      {"a data section past 2^24", {&large, nullptr, nullptr}, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that no reader can open the export of the case before.
    TempDir dir;
    const std::string mmdb = dir.file("gazet.mmdb");
    MmdbOutcome outcome = writeMmdbFile(c.input, kEpoch, mmdb);
    ASSERT_EQ(outcome.status, MmdbStatus::kWritten);
    // Shows that the large input really passed the limit; otherwise its case would quietly test
    // 24-bit records again.
    EXPECT_EQ(outcome.recordSize, c.recordSize);
    writeFile(dir.file("listing.txt"), listingOf(*c.input.model, c.input.model6));
    ProcessResult r = runProcess({GAZET_MMDB_HOST_PATH, "--listing", dir.file("listing.txt"), mmdb});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(", differences 0\n"), std::string::npos) << r.out;
  }
}

TEST(MmdbConsumers, MmdblookupPrintsTheTexts) {
  REQUIRE_INSTALLED("/usr/bin/mmdblookup", "mmdb-bin");
  const IpdbModelBuilder ipdb = ipdbInput();
  TempDir dir;
  const std::string mmdb = writeExport(dir, {&ipdb.model(), &ipdb.model6(), &ipdb.details()});
  // The cases ask for a whole record, one value through the mapped form, an array element, a gap
  // and the metadata. The words after the address are a path into the record, with 0 as the index
  // into subdivisions. An address without an entry is expected to give exit code 6.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> printed;
  } cases[] = {
      {{"--ip", "8.8.8.8"}, 0, {"\"美国\" <utf8_string>", "\"谷歌公司DNS服务器\" <utf8_string>", "\"US\""}},
      {{"--ip", "::ffff:1.0.0.1", "gazet", "country"}, 0, {"\"中国–北京–北京–海淀区\" <utf8_string>"}},
      {{"--ip", "2001:db8::1", "subdivisions", "0", "names", "zh-CN"}, 0, {"\"北京\" <utf8_string>"}},
      {{"--ip", "1.0.2.0"}, 6, {"Could not find an entry"}},
      {{"--verbose", "--ip", "255.255.255.255"}, 0,
       {"Record size:   24 bits", "IP version:    IPv6", "Binary format: 2.0", "Type:          gazet-City",
        "zh-CN:   纯真网络 2026年09月16日IP数据", "Languages:     zh-CN"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {"/usr/bin/mmdblookup", "--file", mmdb};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProcessResult r = runProcess(argv);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[1] << r.out << r.err;
    // Both streams are searched as one, so a case need not say on which of them its text appears.
    for (const std::string& p : c.printed) EXPECT_NE((r.out + r.err).find(p), std::string::npos) << p << "\n" << r.out;
  }
}

TEST(MmdbConsumers, PythonReadsInBothModes) {
  REQUIRE_INSTALLED(std::string(GAZET_PYTHON), "python3");
  // The interpreter can be present without the module, so the import is tried on its own first.
  ProcessResult probe = runProcess({GAZET_PYTHON, "-c", "import maxminddb"});
  if (probe.exitCode != 0) { GAZET_MISSING_NEED("python3-maxminddb missing (scripts/setup.sh)"); }
  const IpdbModelBuilder ipdb = ipdbInput();
  const Model qqwry = qqwryInput();
  struct Case {
    const char* name;
    MmdbInput input;
    std::vector<std::pair<std::string, std::string>> answers;  // address (or "metadata"), JSON
  } cases[] = {
      {"ipdb",
       {&ipdb.model(), &ipdb.model6(), &ipdb.details()},
       {{"metadata",
         R"({"binary_format":"2.0","database_type":"gazet-City","description":{"zh-CN":"纯真网络 2026年09月16日IP数据"},)"
         R"("ip_version":6,"languages":["zh-CN"],"node_count":)" + std::string("%NODES%") + R"(,"record_size":24})"},
        {"1.0.0.200",
         R"({"city":{"names":{"zh-CN":"北京"}},"continent":{"code":"AS"},"country":{"iso_code":"CN","names":{"zh-CN":"中国"}},)"
         R"("district":{"names":{"zh-CN":"海淀区"}},"gazet":{"area":"电信","country":"中国–北京–北京–海淀区"},)"
         R"("subdivisions":[{"names":{"zh-CN":"北京"}}],"traits":{"isp":"电信","organization":"某网吧"}})"},
        {"1.0.1.0",
         R"({"city":{"names":{"zh-CN":"广州"}},"continent":{"code":"AS"},"country":{"iso_code":"CN","names":{"zh-CN":"中国"}},)"
         R"("gazet":{"area":"梅花中学","country":"中国–广东–广州"},"subdivisions":[{"names":{"zh-CN":"广东"}}],)"
         R"("traits":{"organization":"梅花中学"}})"},
        {"8.8.9.9",
         R"({"continent":{"code":"AS"},"country":{"iso_code":"JP","names":{"zh-CN":"日本"}},"gazet":{"area":"NTT","country":"日本–东京都"},)"
         R"("subdivisions":[{"names":{"zh-CN":"东京都"}}],"traits":{"isp":"NTT"}})"},
        {"::1", R"({"country":{"names":{"zh-CN":"IANA"}},"gazet":{"area":"保留地址","country":"IANA"},"traits":{"isp":"保留地址"}})"},
        {"::ffff:0.0.0.1",
         R"({"country":{"names":{"zh-CN":"IANA"}},"gazet":{"area":"保留地址","country":"IANA"},"traits":{"isp":"保留地址"}})"},
        {"1.0.4.1", "null"},
        {"1.0.2.0", "null"},
        {"::fffe:ffff:ffff", R"({"city":{"names":{"zh-CN":"上海"}},"continent":{"code":"AS"},)"
                             R"("country":{"iso_code":"CN","names":{"zh-CN":"中国"}},"gazet":{"area":"移动","country":"中国–上海–上海"},)"
                             R"("subdivisions":[{"names":{"zh-CN":"上海"}}],"traits":{"isp":"移动"}})"},
        {"::1:0:0:0", R"({"city":{"names":{"zh-CN":"北京"}},"continent":{"code":"AS"},)"
                      R"("country":{"iso_code":"CN","names":{"zh-CN":"中国"}},"gazet":{"area":"联通","country":"中国–北京–北京"},)"
                      R"("subdivisions":[{"names":{"zh-CN":"北京"}}],"traits":{"isp":"联通"}})"},
        {"::1:0:0:1", "null"},
        {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
         R"({"continent":{"code":"EU"},"country":{"iso_code":"DE","names":{"zh-CN":"德国"}},)"
         R"("gazet":{"area":"Hetzner","country":"德国"},"traits":{"isp":"Hetzner"}})"},
        {"2002::1", "null"}}},
      {"QQwry",
       {&qqwry, nullptr, nullptr},
       {{"metadata",
         R"({"binary_format":"2.0","database_type":"gazet","description":{"zh-CN":"纯真网络 2024年01月17日IP数据"},)"
         R"("ip_version":6,"languages":["zh-CN"],"node_count":)" + std::string("%NODES%") + R"(,"record_size":24})"},
        {"1.0.0.0", R"({"gazet":{"area":"","country":"美国"}})"},
        {"1.0.0.1", "null"},
        {"8.8.8.8", R"({"gazet":{"area":"谷歌公司DNS服务器","country":"美国加利福尼亚州"}})"},
        {"::ffff:8.8.8.7", R"({"gazet":{"area":"某地","country":"美国"}})"},
        {"2001:db8::1", "null"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string mmdb = dir.file("gazet.mmdb");
    MmdbOutcome outcome = writeMmdbFile(c.input, kEpoch, mmdb);
    ASSERT_EQ(outcome.status, MmdbStatus::kWritten);
    std::vector<std::string> argv = {GAZET_PYTHON, std::string(GAZET_SOURCE_DIR) + "/tests/e2e/mmdb_python_read.py", mmdb};
    for (const auto& a : c.answers) {
      // The script gets addresses only; its metadata line is expected without being asked for.
      if (a.first != "metadata") argv.push_back(a.first);
    }
    ProcessResult r = runProcess(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* mode : {"MODE_MMAP", "MODE_MEMORY"}) {
      // Each pair is copied, because the node count is written into json and the second mode has
      // to find %NODES% again.
      for (auto [what, json] : c.answers) {
        // The node count comes from the writer's outcome, so this checks that reader and writer
        // agree and not a fixed number. The 7 below is the length of %NODES%.
        if (size_t at = json.find("%NODES%"); at != std::string::npos) {
          json.replace(at, 7, std::to_string(outcome.nodeCount));
        }
        EXPECT_NE(r.out.find(std::string(mode) + "\t" + what + "\t" + json + "\n"), std::string::npos)
            << mode << " " << what << "\n" << r.out;
      }
    }
  }
}

// nginx with the geoip2 module, outside any service manager: one process
// (no workers, so no user to switch to, as root or not), everything it
// writes in the test's folder, the client address from X-Forwarded-For.
std::string nginxConfiguration(const std::string& dir, const std::string& mmdb, int port) {
  return "daemon off;\n"
         "master_process off;\n"
         "pid " + dir + "/nginx.pid;\n"
         "error_log " + dir + "/error.log info;\n"
         "load_module /usr/lib/nginx/modules/ngx_http_geoip2_module.so;\n"
         "events { worker_connections 16; }\n"
         "http {\n"
         "  access_log off;\n"
         "  client_body_temp_path " + dir + "/body;\n"
         "  proxy_temp_path " + dir + "/proxy;\n"
         "  fastcgi_temp_path " + dir + "/fastcgi;\n"
         "  uwsgi_temp_path " + dir + "/uwsgi;\n"
         "  scgi_temp_path " + dir + "/scgi;\n"
         "  set_real_ip_from 127.0.0.1;\n"
         "  real_ip_header X-Forwarded-For;\n"
         "  real_ip_recursive on;\n"
         "  geoip2 " + mmdb + " {\n"
         "    $geoip2_gazet_country default=none gazet country;\n"
         "    $geoip2_gazet_area gazet area;\n"
         "    $geoip2_country_code country iso_code;\n"
         "    $geoip2_city city names zh-CN;\n"
         "  }\n"
         "  server {\n"
         "    listen 127.0.0.1:" + std::to_string(port) + ";\n"
         "    location / {\n"
         "      add_header X-Client $remote_addr always;\n"
         "      add_header X-Gazet-Country $geoip2_gazet_country always;\n"
         "      add_header X-Gazet-Area $geoip2_gazet_area always;\n"
         "      add_header X-Country-Code $geoip2_country_code always;\n"
         "      add_header X-City $geoip2_city always;\n"
         "      return 204;\n"
         "    }\n"
         "  }\n"
         "}\n";
}

// nginx serving `mmdb` on a free loopback port, or null (the test has
// failed) when it did not start.
std::unique_ptr<BackgroundProcess> startNginx(const TempDir& dir, const std::string& mmdb, int* port) {
  std::unique_ptr<BackgroundProcess> nginx;
  // A port taken between the probe and nginx's bind: another one.
  for (int attempt = 0; attempt < 3 && !nginx; ++attempt) {
    *port = freeLoopbackPort();
    // Port 0 means that the probe found none; the loop ends and the check below it reports the
    // failure.
    if (*port == 0) break;
    writeFile(dir.file("nginx.conf"), nginxConfiguration(dir.path(), mmdb, *port));
    // -e names the error log on the command line because nginx opens a log before it has read the
    // configuration, and would otherwise try its built-in path, which an ordinary user may not be
    // able to write.
    auto started = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"/usr/sbin/nginx", "-p", dir.path(), "-e", dir.file("error.log"), "-c",
                                 dir.file("nginx.conf")},
        dir.file("nginx.out"));
    const timespec pause{0, 50 * 1000 * 1000};
    // Waits up to 200 times 50 ms, about 10 seconds an attempt, and stops early when nginx has
    // exited, as it does when it cannot bind the port.
    for (int i = 0; i < 200 && started->running() && !acceptsConnections(*port); ++i) ::nanosleep(&pause, nullptr);
    // Both are asked again, since a connection alone could be answered by another process that
    // holds the port after nginx has exited. If started is not moved, it is destroyed here and the
    // next attempt takes a new port.
    if (started->running() && acceptsConnections(*port)) nginx = std::move(started);
  }
  EXPECT_TRUE(nginx) << readFile(dir.file("nginx.out")) << readFile(dir.file("error.log"));
  return nginx;
}

// The module is checked as well as nginx, since the configuration loads it by this same path and
// nginx does not start without it.
#define REQUIRE_NGINX()                                                                         \
  REQUIRE_INSTALLED("/usr/sbin/nginx", "nginx");                                                \
  REQUIRE_INSTALLED("/usr/lib/nginx/modules/ngx_http_geoip2_module.so", "libnginx-mod-http-geoip2")

TEST(MmdbConsumers, NginxMapsTheTextsIntoHeaders) {
  REQUIRE_NGINX();
  const IpdbModelBuilder ipdb = ipdbInput();
  // Declared before nginx, so the process object is destroyed first and the folder with its
  // configuration and logs after it.
  TempDir dir;
  const std::string mmdb = writeExport(dir, {&ipdb.model(), &ipdb.model6(), &ipdb.details()});
  int port = 0;
  std::unique_ptr<BackgroundProcess> nginx = startNginx(dir, mmdb, &port);
  ASSERT_TRUE(nginx);
  struct Case {
    std::string forwardedFor, client, country, area, code, city;
  } cases[] = {
      {"8.8.8.8", "8.8.8.8", "美国", "谷歌公司DNS服务器", "US", ""},
      {"2001:db8::1", "2001:db8::1", "中国–北京–北京", "联通", "CN", "北京"},
      {"203.0.113.9, 1.0.0.7", "1.0.0.7", "中国–北京–北京–海淀区", "电信", "CN", "北京"},
      {"1.0.2.0", "1.0.2.0", "none", "", "", ""},
  };
  for (const Case& c : cases) {
    std::string response = httpGet(port, "/", {"X-Forwarded-For: " + c.forwardedFor});
    EXPECT_NE(response.find(" 204 "), std::string::npos) << response;
    EXPECT_EQ(headerValue(response, "X-Client"), c.client) << response;
    EXPECT_EQ(headerValue(response, "X-Gazet-Country"), c.country) << response;
    // nginx leaves out a header whose value is empty.
    EXPECT_EQ(headerValue(response, "X-Gazet-Area"), c.area.empty() ? "(none)" : c.area) << response;
    EXPECT_EQ(headerValue(response, "X-Country-Code"), c.code.empty() ? "(none)" : c.code) << response;
    EXPECT_EQ(headerValue(response, "X-City"), c.city.empty() ? "(none)" : c.city) << response;
  }
  // SIGQUIT asks nginx for a graceful end, so exit code 0 also shows that the process was still in
  // order after the requests.
  EXPECT_EQ(nginx->stop(SIGQUIT, 10), 0) << readFile(dir.file("error.log"));
}

// The real editions, whole: the export the tool writes of each, read by
// the consumers and compared with what the input makes.
struct RealEdition {
  const char* name;
  std::string (*path)();
  bool hasIpv6;
};

// TEST_F needs a fixture that can be made without arguments, so each edition gets a small derived
// class that passes its RealEdition up to this constructor.
class MmdbRealEdition : public testing::Test {
 protected:
  explicit MmdbRealEdition(RealEdition edition) : edition_(edition) {}

  // Runs before each test, as each has a fixture of its own, so the whole edition is exported and
  // read again every time. A failed ASSERT here keeps the test body from running on an incomplete
  // export or model.
  void SetUp() override {
    input_ = edition_.path();
    if (input_.empty()) { GAZET_MISSING_NEED(std::string(edition_.name) + ": real database not fetched"); }
    mmdb_ = dir_.file("gazet.mmdb");
    // -m selects the MaxMind export; checkEveryRange runs the tool without it to get a gazet.dat.
    ProcessResult w = runProcess({gazetToolPath(), "-m", "-i", input_, "-o", mmdb_}, {"", kUtf8Console, ""});
    ASSERT_EQ(w.exitCode, 0) << w.out;
    ASSERT_TRUE(readInputModels(input_, &model_, &model6_, nullptr));
    // Stops an edition whose IPv6 part was not read: its listing would be empty and the second
    // pass would have nothing to compare.
    ASSERT_EQ(!model6_.ranges.records.empty(), edition_.hasIpv6);
  }

  // gazet.dat answers IPv4 alone: the IPv6 ranges answer as the reader's
  // IPv6 model says.
  void checkEveryRange() {
    REQUIRE_INSTALLED(std::string(GAZET_MMDB_HOST_PATH), "libmaxminddb-dev (then configure again)");
    // Made from the same input as the export, so a difference the host finds lies between the two
    // output formats and not between two databases.
    const std::string dat = dir_.file("gazet.dat");
    ASSERT_EQ(runProcess({gazetToolPath(), "-i", input_, "-o", dat}).exitCode, 0);
    ProcessResult r = runProcess({GAZET_MMDB_HOST_PATH, "--gazet", dat, mmdb_});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(", differences 0\n"), std::string::npos) << r.out;
    if (!edition_.hasIpv6) return;
    std::string listing6;
    // The checks above are EXPECTs, so this pass still runs when the IPv4 one found differences
    // and the log shows both results.
    appendMmdbListing(model6_, &listing6);
    writeFile(dir_.file("listing6.txt"), listing6);
    r = runProcess({GAZET_MMDB_HOST_PATH, "--listing", dir_.file("listing6.txt"), mmdb_});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(", differences 0\n"), std::string::npos) << r.out;
  }

  // About `count` lines of the listing of each model, evenly spread, with
  // the first and the last range.
  std::string sampledListing(size_t count) const {
    std::string out;
    // The step is a whole quotient: 10,000 ranges and a count of 3000 give 3, so some 3,334 lines.
    // With fewer ranges than count the quotient is 0, and max raises it to 1 so that every range
    // is listed.
    appendMmdbListing(model_, &out, std::max<size_t>(1, model_.ranges.records.size() / count));
    appendMmdbListing(model6_, &out, std::max<size_t>(1, model6_.ranges.records.size() / count));
    return out;
  }

  // Open to the derived tests, which put their listings and the nginx files beside the export.
  TempDir dir_;
  std::string mmdb_;

 private:
  const RealEdition edition_;
  std::string input_;
  Model model_;
  Model6 model6_;
};

// Without IPv6, checkEveryRange ends after the pass against gazet.dat.
class MmdbRealQqwry2024 : public MmdbRealEdition {
 public:
  MmdbRealQqwry2024() : MmdbRealEdition({"QQwry 2024-01-17", realDatabasePath, false}) {}
};

// With IPv6, checkEveryRange goes on to compare the IPv6 ranges with a listing of the model.
class MmdbRealIpdb2026 : public MmdbRealEdition {
 public:
  MmdbRealIpdb2026() : MmdbRealEdition({"ipdb 2026-09-16", realIpdbPath, true}) {}
};

TEST_F(MmdbRealQqwry2024, EveryRangeAnswersAsGazetDat) { checkEveryRange(); }
TEST_F(MmdbRealIpdb2026, EveryRangeAnswersAsGazetDatOrTheIpv6Model) { checkEveryRange(); }

TEST_F(MmdbRealIpdb2026, PythonAnswersSampledRangesInBothModes) {
  REQUIRE_INSTALLED(std::string(GAZET_PYTHON), "python3");
  ProcessResult probe = runProcess({GAZET_PYTHON, "-c", "import maxminddb"});
  if (probe.exitCode != 0) { GAZET_MISSING_NEED("python3-maxminddb missing (scripts/setup.sh)"); }
  const std::string sample = sampledListing(3000);
  writeFile(dir_.file("sample.txt"), sample);
  ProcessResult r = runProcess({GAZET_PYTHON, std::string(GAZET_SOURCE_DIR) + "/tests/e2e/mmdb_python_read.py",
                                "--listing", dir_.file("sample.txt"), mmdb_});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const size_t ranges = size_t(std::count(sample.begin(), sample.end(), '\n'));
  // The script is expected to look up three addresses a range and, unlike the C host, not to
  // repeat IPv4 ones in mapped form: 6,000 ranges give 18,000 addresses.
  const std::string counts =
      "\tranges " + std::to_string(ranges) + ", addresses " + std::to_string(3 * ranges) + ", differences 0\n";
  // Compared as a whole, so any extra line of output fails the test too.
  EXPECT_EQ(r.out, "MODE_MMAP" + counts + "MODE_MEMORY" + counts);
}

// Each sampled range's first address as the client, IPv4 and IPv6.
TEST_F(MmdbRealIpdb2026, NginxAnswersSampledAddresses) {
  REQUIRE_NGINX();
  int port = 0;
  std::unique_ptr<BackgroundProcess> nginx = startNginx(dir_, mmdb_, &port);
  ASSERT_TRUE(nginx);
  // Each address takes an HTTP request of its own, so the count is small: about 12 ranges from
  // each model.
  const std::string sample = sampledListing(12);
  for (size_t at = 0, end; at < sample.size(); at = end + 1) {
    end = sample.find('\n', at);
    std::vector<std::string> fields;
    // f may equal end: after a tab right before the line end one more, empty field is taken, so a
    // record with an empty area still has four fields and is not mistaken for a range without a
    // record.
    for (size_t f = at, tab; f <= end; f = tab + 1) {
      // min cuts the field at the line end when the next tab belongs to a later line or there is
      // none.
      tab = std::min(sample.find('\t', f), end);
      fields.push_back(sample.substr(f, tab - f));
    }
    const bool hasRecord = fields.size() == 4;
    // A line of two fields has no record, so nginx must answer with the configured default none
    // for the country and leave the area out.
    const std::string country = hasRecord ? fields[2] : "none", area = hasRecord ? fields[3] : "";
    std::string response = httpGet(port, "/", {"X-Forwarded-For: " + fields[0]});
    EXPECT_NE(response.find(" 204 "), std::string::npos) << response;
    // nginx leaves out a header whose value is empty.
    EXPECT_EQ(headerValue(response, "X-Gazet-Country"), country.empty() ? "(none)" : country) << fields[0];
    EXPECT_EQ(headerValue(response, "X-Gazet-Area"), area.empty() ? "(none)" : area) << fields[0];
  }
  EXPECT_EQ(nginx->stop(SIGQUIT, 10), 0) << readFile(dir_.file("error.log"));
}

}  // namespace
}  // namespace gazet
