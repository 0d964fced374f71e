// The hot-key window class that the thread settings keep on Windows. The test
// windows are message-only windows, which need no display.
#if defined(_WIN32)
#include <windows.h>

#include "tests/frame/settings_fixture.h"

namespace {

// The tests create windows by this name, so it must equal the name the settings code registers. A
// test first fills in the hot-key fields of its thread's record, which also brings the class into
// being, and then creates a window, whose procedure reads those fields. Messages sent to the
// window end in RecordHotKey, which logs them for the test to check.
const char CLASS_NAME[] = "VexaGlobalHotKeyClass";
// Hot keys are shared by every program of the desktop, other runs of this
// test among them: each run takes a free key and modifier pair, starting from
// one of its own among the letters and function keys with every modifier
// combination.
struct FreeHotKey {
    // F9 with Alt stands when none of the 750 pairs could be registered.
    int32_t key = VK_F9;
    int32_t modifiers = MOD_ALT;
    FreeHotKey() {
        const uint32_t KEYS = 26 + 24, COMBINATIONS = 15;
        // The multiplication wraps at 32 bits and spreads neighbouring process ids apart. Process
        // 4 gives 2027808452, so start is 452: k is 2, the letter C, and the modifiers are 452 /
        // 50 + 1 = 10, MOD_WIN with MOD_CONTROL.
        uint32_t start = (GetCurrentProcessId() * 2654435761u) % (KEYS * COMBINATIONS);
        for (uint32_t i = 0; i < KEYS * COMBINATIONS; ++i) {
            uint32_t slot = (start + i) % (KEYS * COMBINATIONS);
            uint32_t k = slot % KEYS;
            // k from 0 to 25 gives A to Z, and 26 to 49 gives F1 to F24.
            int32_t candidate = k < 26 ? static_cast<int32_t>('A' + k) : static_cast<int32_t>(VK_F1 + k - 26);
            // Adding 1 gives 1 to 15, so a key without any modifier is never tried.
            int32_t mods = static_cast<int32_t>(slot / KEYS + 1);  // MOD_ALT, MOD_CONTROL, MOD_SHIFT, MOD_WIN
            // Registering is the test for being free; the key is given back at once because the
            // tests register it themselves.
            if (RegisterHotKey(nullptr, 1, mods, candidate)) {
                UnregisterHotKey(nullptr, 1);
                key = candidate;
                modifiers = mods;
                return;
            }
        }
    }
};
// Must stay above KEY and MODIFIERS, as objects of one source file are initialised in the order
// they are defined.
const FreeHotKey FREE_HOT_KEY;
const int32_t KEY = FREE_HOT_KEY.key;
const int32_t MODIFIERS = FREE_HOT_KEY.modifiers;

bool ClassRegistered() {
    WNDCLASSA found{};
    return GetClassInfoA(GetModuleHandleA(nullptr), CLASS_NAME, &found) != 0;
}

// Gives null when the class is not registered and also when the window procedure refuses the
// creation.
HWND CreateHotKeyWindow() {
    return CreateWindowA(CLASS_NAME, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr), nullptr);
}

struct HotKeyCall {
    int32_t key, modifiers;
    uint32_t userData;
};
// The callback is a plain function, so its log and its next result live at file scope, and SetUp
// resets both for each test.
std::vector<HotKeyCall> hotKeyCalls;
int32_t hotKeyResult = 1;

int32_t FLT_CALL RecordHotKey(int32_t key, int32_t modifiers, uint32_t userData) {
    hotKeyCalls.push_back(HotKeyCall{key, modifiers, userData});
    return hotKeyResult;
}

class HotKeyWindowTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        hotKeyCalls.clear();
        hotKeyResult = 1;
    }
    // Call this before creating the window, because the key is registered during creation. Key 0
    // means no hot key, though the modifiers are still filled in.
    ThreadSettings* OwnRecordWithKey(int32_t key) {
        ThreadSettings* own = CurrentThreadSettings();
        own->hotKeyKey = key;
        own->hotKeyModifiers = MODIFIERS;
        own->hotKeyCallback = RecordHotKey;
        own->hotKeyUserData = 0xFACE;
        return own;
    }
};

TEST_F(HotKeyWindowTest, ClassLivesFromTheFirstRecordToTheLast) {
    EXPECT_FALSE(ClassRegistered());
    CurrentThreadSettings();
    EXPECT_TRUE(ClassRegistered());
    OnNewThread([] { CurrentThreadSettings(); });
    EXPECT_TRUE(ClassRegistered()) << "another thread's record going is not the last";
    ReleaseThreadSettings(RELEASE_CALLING_THREAD);
    EXPECT_FALSE(ClassRegistered());
}

TEST_F(HotKeyWindowTest, CreationRegistersTheHotKey) {
    OwnRecordWithKey(KEY);
    HWND window = CreateHotKeyWindow();
    ASSERT_NE(window, nullptr);
    // Registering the same key again fails only while the window holds it.
    EXPECT_FALSE(RegisterHotKey(nullptr, 1, MODIFIERS, KEY));
    // Succeeds only for the window and id that registered the key, which shows who holds it.
    EXPECT_TRUE(UnregisterHotKey(window, HOT_KEY_ID));
    DestroyWindow(window);
}

TEST_F(HotKeyWindowTest, CreationWithoutAKeyRegistersNothing) {
    OwnRecordWithKey(0);
    HWND window = CreateHotKeyWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(UnregisterHotKey(window, HOT_KEY_ID));
    DestroyWindow(window);
}

TEST_F(HotKeyWindowTest, CreationFailsWhenTheKeyIsTaken) {
    OwnRecordWithKey(KEY);
    // Held by the test thread with no window, so the window's own registration fails and its
    // creation with it.
    ASSERT_TRUE(RegisterHotKey(nullptr, 1, MODIFIERS, KEY));
    EXPECT_EQ(CreateHotKeyWindow(), nullptr);
    UnregisterHotKey(nullptr, 1);
}

TEST_F(HotKeyWindowTest, HotKeyMessageCallsTheCallback) {
    OwnRecordWithKey(0);
    HWND window = CreateHotKeyWindow();
    ASSERT_NE(window, nullptr);
    // A message sent to a window of the same thread runs its procedure before SendMessageA
    // returns, so no message loop is needed.
    EXPECT_EQ(SendMessageA(window, WM_HOTKEY, HOT_KEY_ID + 1, 0), 0);
    EXPECT_TRUE(hotKeyCalls.empty()) << "another hot key's message";

    EXPECT_EQ(SendMessageA(window, WM_HOTKEY, HOT_KEY_ID, 0), 0);
    ASSERT_EQ(hotKeyCalls.size(), 1u);
    EXPECT_EQ(hotKeyCalls[0].key, 0);
    // The message carried 0 for key and modifiers, so these values can only come from the record.
    EXPECT_EQ(hotKeyCalls[0].modifiers, MODIFIERS);
    EXPECT_EQ(hotKeyCalls[0].userData, 0xFACEu);
    EXPECT_TRUE(IsWindow(window)) << "a callback that gives 1 keeps the window";

    hotKeyResult = 0;
    EXPECT_EQ(SendMessageA(window, WM_HOTKEY, HOT_KEY_ID, 0), 0);
    EXPECT_EQ(hotKeyCalls.size(), 2u);
    EXPECT_FALSE(IsWindow(window)) << "any other result destroys it";
}

TEST_F(HotKeyWindowTest, HotKeyMessageWithoutCallbackDoesNothing) {
    OwnRecordWithKey(0)->hotKeyCallback = nullptr;
    HWND window = CreateHotKeyWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SendMessageA(window, WM_HOTKEY, HOT_KEY_ID, 0), 0);
    EXPECT_TRUE(IsWindow(window));
    DestroyWindow(window);
}

TEST_F(HotKeyWindowTest, DestroyingTheRecordRemovesItsWindow) {
    ThreadSettings* own = OwnRecordWithKey(KEY);
    HWND window = CreateHotKeyWindow();
    ASSERT_NE(window, nullptr);
    // The release finds the window through this field, which the test fills in itself.
    own->hotKeyWindow = window;
    ReleaseThreadSettings(RELEASE_CALLING_THREAD);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(RegisterHotKey(nullptr, 1, MODIFIERS, KEY)) << "the hot key was given back";
    UnregisterHotKey(nullptr, 1);
    EXPECT_FALSE(ClassRegistered());
}

TEST_F(HotKeyWindowTest, FirstMessageOfAWindowCreatesTheRecord) {
    // Without this record the new thread's CreateWindowA would find no class and fail before any
    // message was sent.
    CurrentThreadSettings();  // registers the class
    bool created = false;
    int32_t recordsDuring = 0;
    OnNewThread([&] {
        HWND window = CreateHotKeyWindow();
        created = window != nullptr;
        // Counted while the window exists: this thread's record and the one its creation brought
        // about for the new thread.
        recordsDuring = LiveRecordCount();
        DestroyWindow(window);
    });
    EXPECT_TRUE(created);
    EXPECT_EQ(recordsDuring, 2);
    EXPECT_EQ(LiveRecordCount(), 1);
}

}  // namespace
#endif
