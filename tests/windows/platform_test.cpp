// The Win32 platform layer against the system's own implementation (Windows,
// or Wine in CI): folders, clock, input and notification probes, the
// consent-store walk over real registry keys, sound stops, windows shown
// without activation, the shell opener and the backup's flush.

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <thread>

#include "clock/clock.h"
#include "context/consent_store.h"
#include "context/user_context.h"
#include "platform/open_external.h"
#include "platform/windows/context_windows.h"
#include "platform/windows/hotkeys.h"
#include "platform/windows/known_folders.h"
#include "platform/windows/native_windows.h"
#include "platform/windows/shell_opener.h"
#include "platform/windows/sound_output.h"
#include "platform/windows/wide_text.h"
#include "storage/backup.h"
#include "support/test_app.h"

namespace nilora {
namespace {

namespace fs = std::filesystem;

TEST(WindowsText, ConvertsUtf8AndUtf16StrictlyBothWays) {
  const std::string text = "Nilo \xC3\xA9t\xC3\xA9 \xF0\x9F\xA4\x96";  // "Nilo été 🤖"
  auto wide = win::to_wide(text);
  ASSERT_TRUE(wide);
  // Counted in units and not in bytes: the nine characters before the robot take one each, the
  // robot two.
  EXPECT_EQ(wide->size(), 11u);  // the robot takes two UTF-16 units
  EXPECT_EQ(win::to_utf8(*wide), text);
  // Empty text converts to empty text, which is a success and not the empty optional of a failure.
  EXPECT_EQ(win::to_wide(""), std::wstring());
  // A lead byte must be followed by a continuation byte, and the bracket is none. The conversion
  // refuses the text as a whole instead of putting in a replacement character. A surrogate without
  // its partner is refused in both directions.
  EXPECT_FALSE(win::to_wide("bad \xC3("));
  EXPECT_FALSE(win::to_wide("\xED\xA0\x80"));  // an encoded surrogate
  EXPECT_FALSE(win::to_utf8(std::wstring(1, static_cast<wchar_t>(0xD800))));
}

TEST(WindowsFolders, KnownFoldersResolveToAbsoluteFolders) {
  auto roaming = win::roaming_app_data_folder();
  ASSERT_TRUE(roaming) << roaming.error().message();
  EXPECT_TRUE(roaming->is_absolute());
  auto documents = win::documents_folder();
  ASSERT_TRUE(documents) << documents.error().message();
  EXPECT_TRUE(documents->is_absolute());
  // Settings data and the user's documents must not end up in the same folder.
  EXPECT_NE(*roaming, *documents);

  auto paths = win::app_paths();
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->data_dir, *roaming / "com.tarnwell.app");
  EXPECT_EQ(paths->documents_dir, *documents);
}

TEST(WindowsClock, AgreesWithTheSystemTime) {
  SystemClock clock;
  FILETIME before_ft{}, after_ft{};
  // The reading is taken between two readings of the system time, so it must lie between them
  // however slowly the test runs.
  GetSystemTimeAsFileTime(&before_ft);
  const ClockReading r = clock.now();
  GetSystemTimeAsFileTime(&after_ft);
  // A FILETIME counts steps of 100 ns from 1601. The subtraction moves it to the Unix epoch and
  // the division by 10000 makes milliseconds. The cut-off fraction is why the checks below allow 1
  // ms.
  auto ms = [](FILETIME ft) {
    const uint64_t v = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<int64_t>((v - 116444736000000000ULL) / 10000);
  };
  EXPECT_GE(r.utc_ms, ms(before_ft) - 1);
  EXPECT_LE(r.utc_ms, ms(after_ft) + 1);

  // The local reading is the system's local clock, whole minutes apart from
  // UTC by the zone's offset.
  SYSTEMTIME local{};
  GetLocalTime(&local);
  const auto expected = make_local_datetime(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute);
  ASSERT_TRUE(expected);
  // The minute may change between the two readings: 10:00 and then 10:01 is one minute apart and
  // still right.
  EXPECT_LE(std::llabs(local_minutes(*expected) - local_minutes(r.local)), 1);
  // Time zones lie whole quarter hours from UTC, 330 or 345 minutes for example. Any other
  // remainder means the local and the UTC part of the reading don't belong to the same moment.
  EXPECT_EQ(local_offset_minutes(r) % 15, 0);
  const auto chrono_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  EXPECT_LE(std::llabs(chrono_ms - r.utc_ms), 2000);
}

TEST(WindowsClock, RowIdsComeFromTheSystemRandomGenerator) {
  // Two threads each draw their own keys; their ids never meet.
  std::vector<std::string> a, b;
  // The thread writes `a` and this one writes `b`, so neither needs a lock. `a` is read only after
  // the join, and sorted first because binary_search needs it.
  std::thread t([&] {
    for (int i = 0; i < 200; ++i) a.push_back(new_id());
  });
  for (int i = 0; i < 200; ++i) b.push_back(new_id());
  t.join();
  std::sort(a.begin(), a.end());
  for (const auto& id : b) {
    EXPECT_EQ(id.size(), 32u);
    EXPECT_FALSE(std::binary_search(a.begin(), a.end(), id));
  }
}

TEST(WindowsContext, TheProbeReadsTheLastInputAndTheShell) {
  LASTINPUTINFO last{};
  // The call fails unless the structure's size is filled in beforehand.
  last.cbSize = sizeof last;
  ASSERT_TRUE(GetLastInputInfo(&last));
  win::WindowsContextProbe probe;
  const UserContext ctx = probe.probe();
  // Idle time cannot exceed the time since the system started.
  EXPECT_LE(ctx.idle_secs, GetTickCount64() / 1000 + 1);
  QUERY_USER_NOTIFICATION_STATE state{};
  // The expected flags come from a second query through the same mapping, so this checks that the
  // probe passes on the shell's answer. The mapping itself is checked by the table in the next
  // test. The shell's state has to stay the same between the two queries.
  const HRESULT hr = SHQueryUserNotificationState(&state);
  UserContext expected;
  apply_notification_state(expected, SUCCEEDED(hr), static_cast<int32_t>(state));
  EXPECT_EQ(ctx.not_present, expected.not_present);
  EXPECT_EQ(ctx.busy, expected.busy);
  EXPECT_EQ(ctx.quiet_time, expected.quiet_time);
  EXPECT_EQ(ctx.unknown, expected.unknown);
  EXPECT_EQ(ctx.remote_session, GetSystemMetrics(SM_REMOTESESSION) != 0);
}

TEST(WindowsContext, TickWrapAndNotificationTable) {
  // 49.7 days: the 32-bit millisecond tick runs over between the readings.
  EXPECT_EQ(idle_secs_from_ticks(0x00000FA0u, 0xFFFFF060u), 8u);
  EXPECT_EQ(idle_secs_from_ticks(0u, 0xFFFFFFFFu), 0u);
  EXPECT_EQ(idle_secs_from_ticks(0xFFFFFFFFu, 0u), 4294967u);
  struct Case {
    bool ok;
    int32_t state;
    bool not_present, busy, quiet, unknown;
  };
  // The states are the values of QUERY_USER_NOTIFICATION_STATE: 1 is not present, 2 to 4 count as
  // busy, 6 is quiet time, and 5 and 7 set no flag. 0 and 8 lie outside the enumeration and are
  // unknown. In the last row the call failed, so its state of 1 must be ignored.
  for (const Case& c : std::vector<Case>{{true, 1, true, false, false, false},
                                         {true, 2, false, true, false, false},
                                         {true, 3, false, true, false, false},
                                         {true, 4, false, true, false, false},
                                         {true, 5, false, false, false, false},
                                         {true, 6, false, false, true, false},
                                         {true, 7, false, false, false, false},
                                         {true, 0, false, false, false, true},
                                         {true, 8, false, false, false, true},
                                         {false, 1, false, false, false, true}}) {
    UserContext ctx;
    apply_notification_state(ctx, c.ok, c.state);
    EXPECT_EQ(ctx.not_present, c.not_present) << c.state;
    EXPECT_EQ(ctx.busy, c.busy) << c.state;
    EXPECT_EQ(ctx.quiet_time, c.quiet) << c.state;
    EXPECT_EQ(ctx.unknown, c.unknown) << c.state << " " << c.ok;
  }
}

// A key tree of its own under HKCU, removed afterwards; the walk runs from
// it as from HKCU, so a real consent store on the machine is never touched.
class ConsentTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and tick count make the name differ between runs, so parallel runs don't delete
    // each other's keys.
    root_path_ = L"Software\\Nilora tests\\consent-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(GetTickCount64());
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, root_path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root_,
                              nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    // `root_` is null when SetUp could not create the key. The handle is closed before the tree
    // behind it is deleted.
    if (root_) RegCloseKey(root_);
    RegDeleteTreeW(HKEY_CURRENT_USER, root_path_.c_str());
  }

  // The same path the real store has below HKCU. It is used relative to `root_`, which stands in
  // for HKCU during the scan.
  std::wstring device_path(const wchar_t* device) {
    return L"Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\" +
           std::wstring(device);
  }
  // Makes the key (relative to the root) and sets the values given.
  void entry(const std::wstring& path, std::optional<uint64_t> start, std::optional<uint64_t> stop) {
    // RegCreateKeyExW also makes the missing parent keys and opens a key that is already there. An
    // entry below a device path therefore brings the device's own key into being.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root_, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // An empty optional leaves the value out, which is a different case from a stored 0: a stop
    // time of 0 marks an entry in use, a missing one does not.
    if (start) RegSetValueExW(key, L"LastUsedTimeStart", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&*start), 8);
    if (stop) RegSetValueExW(key, L"LastUsedTimeStop", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&*stop), 8);
    RegCloseKey(key);
  }
  // Stores any type and any number of bytes, for values that `entry` can't make. Calls with the
  // same path add to the same key.
  void raw_value(const std::wstring& path, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root_, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  CallScan scan() {
    // False leaves the handle with the fixture, which closes it in TearDown.
    win::WindowsRegistryKey key(root_, false);
    return scan_consent_store(key);
  }

  std::wstring root_path_;
  HKEY root_ = nullptr;
};

TEST_F(ConsentTree, NeitherDeviceKeyIsUnknown) {
  const CallScan s = scan();
  EXPECT_FALSE(s.in_call);
  // With neither device key there is nothing to judge by, and that must not be reported as a
  // certain "no call".
  EXPECT_TRUE(s.unknown);
}

TEST_F(ConsentTree, NeverUsedAndStoppedEntriesAreNotInUse) {
  const std::wstring mic = device_path(L"microphone");
  // An entry is in use when it has a start time and a stop time of 0. Each of these misses one
  // half of that: no start here, then a stop that is set, then a stop that is absent.
  entry(mic + L"\\Store.App_1", 0, 0);               // never used
  entry(mic + L"\\Store.App_2", 132000000000000000, 132000000100000000);  // used and stopped
  entry(mic + L"\\Store.App_3", 132000000000000000, std::nullopt);        // no stop time
  entry(device_path(L"webcam") + L"\\NonPackaged", 5, 0);  // the group's own values are never read
  const CallScan s = scan();
  EXPECT_FALSE(s.in_call);
  // The device keys exist and could be read, so the answer is a known "no" and not an unknown.
  EXPECT_FALSE(s.unknown);
}

TEST_F(ConsentTree, EntriesInUseAreFoundOnEitherDeviceAndUnderNonPackaged) {
  struct Case {
    const wchar_t* device;
    const wchar_t* entry;
  };
  // The second and third case lie one level deeper, under the NonPackaged group, where the subkeys
  // are named after the program's path. The last one also has a name outside ASCII, which must
  // survive the conversion of key names.
  for (const Case& c : {Case{L"microphone", L"Microsoft.App_8wekyb3d8bbwe"},
                        Case{L"webcam", L"NonPackaged\\C:#Program Files#Meet#meet.exe"},
                        Case{L"microphone", L"NonPackaged\\C:#Tools#\x00E9\x00E9.exe"}}) {
    SCOPED_TRACE(::testing::Message() << *win::to_utf8(c.entry));
    // An idle entry in each case, so the scan has to go on past an entry that is not in use, and
    // on to the webcam in the second case.
    entry(device_path(L"microphone") + L"\\Idle.App", 0, 0);
    entry(device_path(c.device) + L"\\" + c.entry, 133000000000000000, 0);
    const CallScan s = scan();
    EXPECT_TRUE(s.in_call);
    EXPECT_FALSE(s.unknown);
    // Clears the tree for the next case, which would otherwise pass on the entry this one left in
    // use.
    RegDeleteTreeW(root_, L"Software");
  }
}

TEST_F(ConsentTree, ValuesOfTheWrongTypeOrSizeAreNotInUse) {
  const std::wstring mic = device_path(L"microphone");
  const uint64_t zero = 0, start = 133000000000000000;
  const uint32_t small = 0;
  // Three letters and the NUL at two bytes each are exactly the size of a QWORD, so only the type
  // tells this value apart.
  const wchar_t text[] = L"abc";  // 8 bytes with its NUL
  // Each key would count as in use if its odd value were read as a number. Here the stop is a zero
  // in a DWORD beside a valid start.
  raw_value(mic + L"\\Dword", L"LastUsedTimeStop", REG_DWORD, &small, 4);
  raw_value(mic + L"\\Dword", L"LastUsedTimeStart", REG_QWORD, &start, 8);
  raw_value(mic + L"\\Text", L"LastUsedTimeStop", REG_QWORD, &zero, 8);
  raw_value(mic + L"\\Text", L"LastUsedTimeStart", REG_SZ, text, sizeof text);
  // The right size and a value of zero, but stored as REG_BINARY and therefore not accepted as a
  // stop time.
  raw_value(mic + L"\\Binary", L"LastUsedTimeStop", REG_BINARY, &zero, 8);
  raw_value(mic + L"\\Binary", L"LastUsedTimeStart", REG_QWORD, &start, 8);
  raw_value(mic + L"\\Long", L"LastUsedTimeStop", REG_QWORD, &zero, 8);
  // Twice the size of a QWORD. A reader that passes a fixed 8-byte buffer must take the refusal as
  // "no value".
  const uint64_t sixteen[2] = {start, start};
  raw_value(mic + L"\\Long", L"LastUsedTimeStart", REG_BINARY, sixteen, 16);
  const CallScan s = scan();
  EXPECT_FALSE(s.in_call);
  EXPECT_FALSE(s.unknown);
}

// A key that removes each subkey named "Gone..." just after naming it, as a
// program that goes away during the scan would.
class VanishingKey final : public RegistryKey {
 public:
  // Both members use the same handle: `key_` for deleting, `inner_` for reading. Ownership goes to
  // `inner_` alone, so the handle is not closed twice.
  explicit VanishingKey(HKEY key, bool owned) : key_(key), inner_(key, owned) {}
  // Opens with full access, as a key opened for reading could not delete below itself. The child
  // is wrapped again, so that keys vanish on the deeper levels as well.
  std::unique_ptr<RegistryKey> open(std::string_view path) override {
    auto wide = win::to_wide(path);
    HKEY child = nullptr;
    if (!wide || RegOpenKeyExW(key_, wide->c_str(), 0, KEY_ALL_ACCESS, &child) != ERROR_SUCCESS) return nullptr;
    return std::make_unique<VanishingKey>(child, true);
  }
  std::optional<std::string> subkey_name(uint32_t index) override {
    auto name = inner_.subkey_name(index);
    // The name is still returned after its key is gone, so the scan goes on to open a key that no
    // longer exists.
    if (name && name->starts_with("Gone")) RegDeleteTreeW(key_, win::to_wide(*name)->c_str());
    return name;
  }
  std::optional<uint64_t> read_qword(std::string_view value) override { return inner_.read_qword(value); }

 private:
  HKEY key_;
  win::WindowsRegistryKey inner_;
};

TEST_F(ConsentTree, KeysThatVanishDuringTheScanAreSkipped) {
  // All three have a start and a stop time of 0, so each would be reported as a call if it could
  // still be read.
  entry(device_path(L"microphone") + L"\\Gone.App", 133000000000000000, 0);
  entry(device_path(L"microphone") + L"\\NonPackaged\\Gone.exe", 133000000000000000, 0);
  entry(device_path(L"webcam") + L"\\Gone.Camera", 133000000000000000, 0);
  VanishingKey key(root_, false);
  const CallScan s = scan_consent_store(key);
  EXPECT_FALSE(s.in_call);
  EXPECT_FALSE(s.unknown);
}

TEST(WindowsContext, TheRealConsentStoreScanAnswers) {
  // Whatever the machine holds, the scan of HKCU answers without failing;
  // without the store's keys (a fresh Wine prefix) it is unknown.
  win::WindowsContextProbe probe;
  const CallScan s = probe.scan_in_call();
  HKEY key = nullptr;
  // The store's presence is asked separately, because only its absence gives an answer the test
  // can foretell. On a machine that has the store, a call may really be going on.
  const bool any = RegOpenKeyExW(HKEY_CURRENT_USER,
                                 L"Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\"
                                 L"ConsentStore",
                                 0, KEY_READ, &key) == ERROR_SUCCESS;
  if (key) RegCloseKey(key);
  if (!any) {
    EXPECT_TRUE(s.unknown);
    EXPECT_FALSE(s.in_call);
  }
}

TEST(WindowsOpener, RefusesWhatTheLinuxSideRefuses) {
  win::ShellOpener opener;
  for (const char* address : {"file:///C:/Windows/System32/calc.exe", "C:\\Windows\\System32\\calc.exe",
                              "http://example.com", "https://exa mple.com", "-https://example.com",
                              "mailto:someone@example.com", "https://example.com/\xC3\xA9", "javascript:alert(1)",
                              "\\\\server\\share\\run.exe", "ms-settings:privacy"}) {
    // Every refusal carries the caller's own message, so the page shows the same text whatever was
    // wrong with the address.
    auto r = open_external(opener, address, kBrowserFailure);
    ASSERT_FALSE(r) << address;
    EXPECT_EQ(r.error().message(), kBrowserFailure);
  }
  // The opener itself refuses a leading dash and text that is not UTF-8.
  EXPECT_FALSE(opener.open("-x"));
  EXPECT_FALSE(opener.open("https://example.com/\xC3("));
}

TEST(WindowsOpener, AShellFailureIsAFailure) {
  // Nothing is there to open: the shell answers 32 or less, on a thread of its own.
  const intptr_t answer = win::shell_execute_open(L"C:\\nilora-no-such-folder\\nothing.nilora-none");
  // The shell reports success with a value above 32, so both limits together mean a real failure
  // code.
  EXPECT_GE(answer, 0);
  EXPECT_LE(answer, 32);
}

TEST(WindowsSound, StoppingWithNoSoundIsHarmless) {
  win::SoundOutput out;
  out.stop_all_sounds();
  out.stop_voice_clip();
  EXPECT_FALSE(out.playing_voice_clip());
  // An empty image is refused and not passed on as a sound.
  EXPECT_FALSE(out.play({}, win::SoundKind::voice_clip));
  // PlaySoundW plays asynchronously: whether it takes the image or not, the
  // voice clip's stop leaves nothing playing, and an interface sound is no
  // voice clip.
  if (out.play({'R', 'I', 'F', 'F', 0, 0, 0, 0}, win::SoundKind::voice_clip)) {
    EXPECT_TRUE(out.playing_voice_clip());
  }
  out.stop_voice_clip();
  EXPECT_FALSE(out.playing_voice_clip());
  (void)out.play({'R', 'I', 'F', 'F', 0, 0, 0, 0}, win::SoundKind::interface_sound);
  // Holds whether or not the tone was accepted: the kind given to play decides, not the fact that
  // something plays.
  EXPECT_FALSE(out.playing_voice_clip());
  out.stop_all_sounds();
}

class TestWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"NiloraTestWindow";
    // The class stays registered in the process after the first test. Later calls fail because the
    // name exists, which does no harm, so the result is not checked.
    RegisterClassW(&wc);
    // A visible ordinary window that holds the activation, so that a test can tell whether showing
    // the other one takes it away.
    focus_ = CreateWindowExW(0, L"NiloraTestWindow", L"focus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200,
                             nullptr, nullptr, wc.hInstance, nullptr);
    // Made without WS_VISIBLE, so it is hidden until a test shows it. The position is the one the
    // geometry check expects.
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"NiloraTestWindow", L"pet", WS_POPUP, 10, 20, 120, 80, nullptr,
                              nullptr, wc.hInstance, nullptr);
    // TearDown still runs after a skip in SetUp, which is why it checks both handles.
    if (!window_) GTEST_SKIP() << "no window system (no graphics driver)";
    SetForegroundWindow(focus_);
    pump();
  }
  void TearDown() override {
    // Some tests destroy this window themselves, and its handle is then no longer valid.
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    if (focus_) DestroyWindow(focus_);
  }
  // Handles what is waiting for this thread's windows and returns without waiting for more.
  // Showing, hiding and activation may post messages, so the tests pump before they look at the
  // result.
  static void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  HWND focus_ = nullptr;
  HWND window_ = nullptr;
};

TEST_F(TestWindow, ShowsWithoutTakingTheFocusAndHides) {
  win::NativeWindows windows;
  windows.attach("pet", window_);
  const HWND active_before = GetActiveWindow();
  ASSERT_TRUE(windows.show("pet"));
  pump();
  EXPECT_TRUE(windows.is_visible("pet"));
  EXPECT_NE(GetActiveWindow(), window_);
  // Being different from the pet's window is not enough: the activation must have stayed exactly
  // where it was.
  EXPECT_EQ(GetActiveWindow(), active_before);
  ASSERT_TRUE(windows.hide("pet"));
  pump();
  EXPECT_FALSE(windows.is_visible("pet"));
  EXPECT_EQ(windows.labels(), std::vector<std::string>{"pet"});

  // A hidden window still has its place, so a position can be read before the window is shown
  // again.
  auto g = windows.geometry("pet");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->position, (Point{10, 20}));
  EXPECT_FALSE(g->visible);

  // A label that was never attached is an error for show, but a plain false for is_visible.
  EXPECT_EQ(windows.show("sticky-1").error().message(), AppError::framework("no such window").message());
  EXPECT_FALSE(windows.is_visible("sticky-1"));
  PageWindowSpec spec;
  spec.label = "sticky-1";
  EXPECT_FALSE(windows.create(spec));

  // Comes last, as it ends the window that the checks above use.
  ASSERT_TRUE(windows.destroy("pet"));
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_FALSE(windows.exists("pet"));
  // Holds only while nobody presses the primary mouse button on the machine that runs the test.
  EXPECT_FALSE(win::primary_button_down());
}

TEST_F(TestWindow, StickyWindowsFollowTheLanguageAndAreDestroyed) {
  win::NativeWindows windows;
  windows.attach("sticky-1", window_);
  // A second window without the sticky prefix, to show that the list is chosen by label and does
  // not hold every attached window.
  windows.attach("pet", focus_);
  EXPECT_EQ(windows.sticky_windows(), std::vector<std::string>{"sticky-1"});
  windows.apply_language("hinglish");
  wchar_t title[64] = {};
  GetWindowTextW(window_, title, 64);
  EXPECT_EQ(std::wstring(title), L"Nilo ka sticky note");
  windows.apply_language("en");
  GetWindowTextW(window_, title, 64);
  EXPECT_EQ(std::wstring(title), L"Nilo sticky note");
  // An unknown label counts as done here, since the window is gone either way; show and hide treat
  // it as an error.
  EXPECT_TRUE(windows.destroy_window("sticky-404"));  // already gone
  ASSERT_TRUE(windows.destroy_window("sticky-1"));
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_TRUE(windows.sticky_windows().empty());
}

TEST_F(TestWindow, AWindowDestroyedElsewhereIsGone) {
  win::NativeWindows windows;
  windows.attach("sticky-a", window_);
  // Destroyed past NativeWindows, as the system or the window itself may do. The label is still
  // attached at this point, so the answers below must depend on whether the handle is alive.
  DestroyWindow(window_);
  EXPECT_FALSE(windows.exists("sticky-a"));
  EXPECT_TRUE(windows.labels_with_prefix("sticky-").empty());
  EXPECT_FALSE(windows.hide("sticky-a"));
}

TEST(WindowsHotkeys, CombinationsMapToWindowsCodes) {
  struct Case {
    const char* text;
    UINT modifiers, key;
  };
  // Letters and digits are their own key codes, while the slash and the backquote have the OEM
  // codes of the US layout. PrintScreen is accepted without a modifier.
  for (const Case& c : {Case{"Ctrl+Alt+D", MOD_CONTROL | MOD_ALT, 'D'}, Case{"Shift+Super+7", MOD_SHIFT | MOD_WIN, '7'},
                        Case{"Ctrl+F24", MOD_CONTROL, VK_F24}, Case{"Alt+Space", MOD_ALT, VK_SPACE},
                        Case{"Ctrl+Numpad9", MOD_CONTROL, VK_NUMPAD9}, Case{"Ctrl+/", MOD_CONTROL, VK_OEM_2},
                        Case{"Ctrl+Backquote", MOD_CONTROL, VK_OEM_3}, Case{"PrintScreen", 0, VK_SNAPSHOT}}) {
    auto combination = parse_key_combination(c.text);
    ASSERT_TRUE(combination) << c.text;
    EXPECT_EQ(win::hotkey_code(*combination), (win::HotkeyCode{c.modifiers, c.key})) << c.text;
  }
  // Windows has key codes up to F24, so F25 has none. These two are built by hand, to reach the
  // mapping without the text parser.
  EXPECT_FALSE(win::hotkey_code(KeyCombination{kModCtrl, "F25"}));
  EXPECT_FALSE(win::hotkey_code(KeyCombination{kModCtrl, "Nothing"}));
}

TEST(WindowsHotkeys, RegistersOnceAndRefusesATakenCombination) {
  win::HotkeyHost host([](const KeyCombination&) {});
  const KeyCombination combo = *parse_key_combination("Ctrl+Alt+Shift+F11");
  // A hotkey belongs to the whole system, so this fails if a running program already holds the
  // combination.
  ASSERT_TRUE(host.register_combination(combo));
  EXPECT_TRUE(host.is_registered(combo));
  EXPECT_TRUE(host.register_combination(combo));  // already ours

  // Another program's (here another host's) combination is refused.
  win::HotkeyHost other([](const KeyCombination&) {});
  auto taken = other.register_combination(combo);
  ASSERT_FALSE(taken);
  // A refused registration must leave no entry behind, or the host would later try to release a
  // key it never had.
  EXPECT_FALSE(other.is_registered(combo));
  EXPECT_FALSE(other.register_combination(KeyCombination{kModCtrl, "Nothing"}));

  // Once the first host lets go, the second can take the same combination, so the refusal came
  // from the registration and not from the key.
  ASSERT_TRUE(host.unregister_combination(combo));
  EXPECT_FALSE(host.is_registered(combo));
  EXPECT_TRUE(other.register_combination(combo));
  EXPECT_TRUE(other.unregister_all());
  EXPECT_FALSE(other.is_registered(combo));
}

TEST(WindowsBackup, ACopyIsWrittenFlushedAndNamedForTheDay) {
  // A database on disk, with a data folder in the file system for the copy to be written to.
  TestApp t{TestApp::OnDisk{}};
  t.exec("CREATE TABLE kept(v TEXT); INSERT INTO kept VALUES ('Nilo');");
  ASSERT_TRUE(backup_database(t.state().db, t.state().paths.data_dir));
  const fs::path folder = backups_folder(t.state().paths.data_dir);
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
  // Exactly one file: nothing temporary may be left beside the finished copy.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].filename().string().starts_with("quillmate-"));
  EXPECT_EQ(files[0].extension(), ".sqlite3");
  // Opened as a database of its own and read back, since a file with the right name could still be
  // empty or cut short.
  auto copy = sql::Connection::open(files[0]);
  ASSERT_TRUE(copy);
  auto st = copy->prepare("SELECT v FROM kept");
  ASSERT_TRUE(st);
  // An error and a missing row both become false here, so either one ends the test before the text
  // is read.
  ASSERT_TRUE(st->step().value_or(false));
  EXPECT_EQ(st->text(0), "Nilo");
}

}  // namespace
}  // namespace nilora
