// A Windows host of rarudideza.dll for the end-to-end tests: it loads the
// DLL by name from its own folder, as third-party hosts do, and writes what
// the exports answer to a file that the test compares with the Linux
// library's answers.
//
//   dll_host answers ADDRESSES OUT [DLL]
//                                    IPCount, DateTime, then one line
//                                    "country\tarea" per dotted address; the
//                                    DLL by name, or from the path DLL
//   dll_host box OUT                 the caption and text of the message box
//                                    the load raises (found and closed by a
//                                    second thread), then the answers
//   dll_host answers6 DATA6 [DATA4] ADDRESSES OUT
//                                    the handle functions: DATA6 opened (and
//                                    joined with DATA4 by gazet_combine),
//                                    its families and IPv6 info, then for
//                                    each line "TEXT\tHEX" (HEX the 16 bytes)
//                                    "status\tcountry\tarea\tfirst\tlast" of
//                                    gazet_lookup_text6; gazet_lookup6 of
//                                    HEX and gazet_lookup6_many of all HEX
//                                    must answer alike, else a MISMATCH line
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "rarudideza.h"

namespace {

struct LocationResult {
  const char* country;
  const char* area;
};

struct Exports {
  const LocationResult*(__cdecl* getAddress)(const char*);
  const LocationResult*(__cdecl* getAddressInt)(uint32_t);
  uint32_t(__cdecl* ipCount)();
  const char*(__cdecl* dateTime)();
  bool(__cdecl* reload)();
};

// Through void*: a FARPROC is cast to the export's own type.
template <typename Function>
void bindExport(HMODULE dll, const char* name, Function* slot) {
  *slot = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

bool bind(HMODULE dll, Exports* e) {
  bindExport(dll, "_GetAddress", &e->getAddress);
  bindExport(dll, "GetAddressInt", &e->getAddressInt);
  bindExport(dll, "IPCount", &e->ipCount);
  bindExport(dll, "DateTime", &e->dateTime);
  bindExport(dll, "Reload", &e->reload);
  return e->getAddress && e->getAddressInt && e->ipCount && e->dateTime && e->reload;
}

// The number of a plain a.b.c.d text; false for any other text.
bool addressOf(const std::string& dotted, uint32_t* address) {
  unsigned a, b, c, d;
  char end;
  if (std::sscanf(dotted.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &end) != 4) return false;
  if (a > 255 || b > 255 || c > 255 || d > 255) return false;
  *address = a << 24 | b << 16 | c << 8 | d;
  return true;
}

int answers(const char* addressFile, const char* outFile, const char* dllPath) {
  HMODULE dll = LoadLibraryA(dllPath);
  Exports e;
  if (dll == nullptr || !bind(dll, &e)) return 2;
  std::ifstream in(addressFile, std::ios::binary);
  std::ofstream out(outFile, std::ios::binary);
  out << e.ipCount() << '\n' << e.dateTime() << '\n';
  std::string line;
  while (std::getline(in, line)) {
    const LocationResult* byText = e.getAddress(line.c_str());
    std::string country = byText->country, area = byText->area;
    // Both queries answer alike, from the same storage.
    uint32_t address;
    if (addressOf(line, &address)) {
      const LocationResult* byNumber = e.getAddressInt(address);
      if (byNumber != byText || country != byNumber->country || area != byNumber->area) {
        out << "MISMATCH " << line << '\n';
      }
    }
    out << country << '\t' << area << '\n';
  }
  return out ? 0 : 3;
}

struct BoxSeen {
  HANDLE running;
  char caption[256];
  char text[2048];
  bool found;
};

// Waits for the message box of the load (a #32770 dialog), reads its
// caption and its Static text, and presses OK.
DWORD WINAPI watchForBox(void* arg) {
  BoxSeen* seen = static_cast<BoxSeen*>(arg);
  SetEvent(seen->running);
  for (int i = 0; i < 300; ++i) {  // up to 30 s
    HWND box = FindWindowA("#32770", nullptr);
    if (box != nullptr) {
      GetWindowTextA(box, seen->caption, sizeof seen->caption);
      GetDlgItemTextA(box, 0xFFFF, seen->text, sizeof seen->text);
      seen->found = true;
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      return 0;
    }
    Sleep(100);
  }
  return 0;
}

int box(const char* outFile) {
  static BoxSeen seen = {};
  seen.running = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE watcher = CreateThread(nullptr, 0, watchForBox, &seen, 0, nullptr);
  WaitForSingleObject(seen.running, INFINITE);
  HMODULE dll = LoadLibraryA("rarudideza.dll");  // the box shows while this runs
  WaitForSingleObject(watcher, INFINITE);
  Exports e;
  if (dll == nullptr || !bind(dll, &e)) return 2;
  std::ofstream out(outFile, std::ios::binary);
  out << (seen.found ? "box" : "no box") << '\n' << seen.caption << '\n' << seen.text << '\n';
  const LocationResult* r = e.getAddress("1.2.3.4");
  out << e.ipCount() << '\n' << e.dateTime() << '\n' << r->country << '\t' << r->area << '\n';
  return out ? 0 : 3;
}

}  // namespace

// ---- the handle functions, IPv6 ----

// The functions' types are those of the library's header; the host binds
// them by name.
struct Exports6 {
  decltype(&gazet_open) open;
  decltype(&gazet_close) close;
  decltype(&gazet_combine) combine;
  decltype(&gazet_families) families;
  decltype(&gazet_get_info6) getInfo6;
  decltype(&gazet_lookup6) lookup6;
  decltype(&gazet_lookup_text6) lookupText6;
  decltype(&gazet_lookup6_many) lookup6Many;
};

bool bind6(HMODULE dll, Exports6* e) {
  bindExport(dll, "gazet_open", &e->open);
  bindExport(dll, "gazet_close", &e->close);
  bindExport(dll, "gazet_combine", &e->combine);
  bindExport(dll, "gazet_families", &e->families);
  bindExport(dll, "gazet_get_info6", &e->getInfo6);
  bindExport(dll, "gazet_lookup6", &e->lookup6);
  bindExport(dll, "gazet_lookup_text6", &e->lookupText6);
  bindExport(dll, "gazet_lookup6_many", &e->lookup6Many);
  return e->open && e->close && e->combine && e->families && e->getInfo6 && e->lookup6 && e->lookupText6 &&
         e->lookup6Many;
}

std::string hex(const uint8_t bytes[16]) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) out += {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
  return out;
}

bool fromHex(const std::string& text, uint8_t bytes[16]) {
  if (text.size() != 32) return false;
  for (int i = 0; i < 16; ++i) {
    unsigned v;
    if (std::sscanf(text.c_str() + 2 * i, "%2x", &v) != 1) return false;
    bytes[i] = uint8_t(v);
  }
  return true;
}

std::string described(const gazet_answer6& a) {
  return std::string(a.country, a.country_length) + '\t' + std::string(a.area, a.area_length) + '\t' + hex(a.first) +
         '\t' + hex(a.last);
}

bool same(const gazet_answer6& a, const gazet_answer6& b) {
  return a.country == b.country && a.country_length == b.country_length && a.area == b.area &&
         a.area_length == b.area_length && std::memcmp(a.first, b.first, 16) == 0 && std::memcmp(a.last, b.last, 16) == 0;
}

int answers6(const char* data6, const char* data4, const char* addressFile, const char* outFile) {
  HMODULE dll = LoadLibraryA("rarudideza.dll");
  Exports6 e;
  if (dll == nullptr || !bind6(dll, &e)) return 2;
  std::ofstream out(outFile, std::ios::binary);
  gazet_db* db = nullptr;
  const int opened = e.open(data6, &db);
  out << "open " << opened << '\n';
  if (opened != 0) return out ? 0 : 3;
  if (data4 != nullptr) {
    gazet_db* v4 = nullptr;
    gazet_db* both = nullptr;
    const int openedV4 = e.open(data4, &v4);
    const int combined = openedV4 == 0 ? e.combine(db, v4, &both) : -1;
    out << "combine " << openedV4 << ' ' << combined << '\n';
    if (combined != 0) return out ? 0 : 3;
    db = both;
  }
  gazet_info info;
  out << "families " << e.families(db) << '\n' << "info6 " << e.getInfo6(db, &info);
  out << ' ' << info.record_count << ' ' << info.built << ' ' << info.packed << ' '
      << std::string(info.edition_country, info.edition_country_length) << '\t'
      << std::string(info.edition_area, info.edition_area_length) << '\n';
  std::ifstream in(addressFile, std::ios::binary);
  std::string line;
  std::vector<std::string> texts;
  std::vector<uint8_t> bytes;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    uint8_t b[16] = {};
    if (tab == std::string::npos || !fromHex(line.substr(tab + 1), b)) return 4;
    texts.push_back(line.substr(0, tab));
    bytes.insert(bytes.end(), b, b + 16);
  }
  std::vector<gazet_answer6> many(texts.size());
  const int batch = texts.empty() ? 0 : e.lookup6Many(db, bytes.data(), texts.size(), many.data());
  out << "batch " << batch << '\n';
  for (size_t i = 0; i < texts.size(); ++i) {
    gazet_answer6 byText, byBytes;
    const int status = e.lookupText6(db, texts[i].c_str(), &byText);
    out << status;
    if (status == 0) out << '\t' << described(byText);
    out << '\n';
    const int bytesStatus = e.lookup6(db, bytes.data() + 16 * i, &byBytes);
    if (status == 0 && (bytesStatus != 0 || !same(byBytes, byText) || (batch == 0 && !same(many[i], byText)))) {
      out << "MISMATCH " << texts[i] << '\n';
    }
  }
  e.close(db);
  return out ? 0 : 3;
}

int main(int argc, char** argv) {
  if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "answers6") == 0) {
    return answers6(argv[2], argc == 6 ? argv[3] : nullptr, argv[argc - 2], argv[argc - 1]);
  }
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "answers") == 0) {
    return answers(argv[2], argv[3], argc == 5 ? argv[4] : "rarudideza.dll");
  }
  if (argc == 3 && std::strcmp(argv[1], "box") == 0) return box(argv[2]);
  std::fprintf(stderr,
               "usage: dll_host answers ADDRESSES OUT [DLL] | dll_host box OUT\n"
               "       dll_host answers6 DATA6 [DATA4] ADDRESSES OUT\n");
  return 2;
}
