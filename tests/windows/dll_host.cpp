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
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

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

int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "answers") == 0) {
    return answers(argv[2], argv[3], argc == 5 ? argv[4] : "rarudideza.dll");
  }
  if (argc == 3 && std::strcmp(argv[1], "box") == 0) return box(argv[2]);
  std::fprintf(stderr, "usage: dll_host answers ADDRESSES OUT [DLL] | dll_host box OUT\n");
  return 2;
}
