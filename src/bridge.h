// The boundary between the core and the native half: plain C functions,
// numbers, NUL-terminated UTF-8 strings and byte buffers with a 32-bit length.
//
// cb… functions are the native half's, called by the core. Strings passed in
// are the caller's (the callee copies what it keeps; a null string is the
// empty string). Strings and the picture buffer handed back are allocated
// with malloc by the native half and freed by the core with free.
//
// go… functions are the core's, called by the native half on its main
// thread. goReady, goMenu and goHotkey start a background task and return at
// once; goClip copies its arguments and runs the capture on the calling thread.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Clip kinds and marks (goClip). A selection is text the user selected
// (the primary selection) rather than copied.
enum { CB_CLIP_TEXT = 0, CB_CLIP_PICTURE = 1, CB_CLIP_FILES = 2 };
enum { CB_MARK_NONE = 0, CB_MARK_CONCEALED = 1, CB_MARK_CELLS = 2, CB_MARK_SELECTION = 3 };
// Write kinds (cbWrite).
enum { CB_WRITE_TEXT = 0, CB_WRITE_PICTURE = 1, CB_WRITE_FILES = 2 };
// Menu tags (goMenu).
enum {
  CB_TAG_PANEL = 1, CB_TAG_PAUSE = 2, CB_TAG_IGNORE = 3, CB_TAG_COLLECT = 4,
  CB_TAG_SETTINGS = 5, CB_TAG_FEATURE = 6, CB_TAG_QUIT = 9, CB_TAG_HIDE = 90
};
// Hotkey ids (cbHotkey, goHotkey): 3 to 11 are the boards 1 to 9.
enum { CB_HOTKEY_HISTORY = 1, CB_HOTKEY_STACK = 2, CB_HOTKEY_BOARD1 = 3, CB_HOTKEY_BOARD9 = 11 };
// Modifier mask bits.
enum { CB_MOD_COMMAND = 1, CB_MOD_SHIFT = 2, CB_MOD_OPTION = 4, CB_MOD_CONTROL = 8 };

// --- Native half (shell) ---
void cbRun(void);
void cbQuit(void);
void cbMenuTitle(int32_t tag, const char* title);
void cbIcon(int32_t paused);
void cbPanelShow(const char* url, const char* script, int32_t height);
void cbPanelHide(void);
int32_t cbPanelVisible(void);
int32_t cbPanelKey(void);
void cbPanelRefresh(void);
void cbShowWindow(const char* url);
void cbOpenURL(const char* url);
void cbAlert(const char* message);
void cbWrite(int32_t kind, const char* text, const char* imagePath, const char* rtfPath,
             const char* htmlPath, const char* files);
void cbPasteKey(void);
int32_t cbTrusted(int32_t prompt);
int32_t cbHotkey(int32_t id, int32_t keyCode, int32_t mods);
void cbDoubleTap(int32_t mods);
char* cbOCR(const char* path);
int32_t cbPNGFromFile(const char* path, void** data, int32_t* width, int32_t* height);
char* cbAIStatus(void);
char* cbAIRun(const char* instructions, const char* text);

// --- Core entry points ---
void goReady(void);
void goMenu(int32_t tag);
void goHotkey(int32_t id);
void goClip(int32_t kind, const char* text, const void* png, int32_t pngLen, int32_t width,
            int32_t height, const void* rtf, int32_t rtfLen, const void* html, int32_t htmlLen,
            const char* files, const char* appName, const char* appBundle, int32_t mark);

#ifdef __cplusplus
}
#endif
