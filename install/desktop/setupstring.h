// Setup strings of the desktop catalogue's records: the "KEY=value;" items the desktop shell
// receives with a folder or an object. Plain data in, text out; nothing here touches the shell.
#pragma once

#include "install/desktop/catalogue.h"

// A setup string is built in a buffer of this size; it is at most 511 characters.
inline constexpr int SetupBufferSize = 512;
// Paths (module sources and targets, class modules) are built in buffers of this size.
inline constexpr int PathBufferSize = 260;

// 2 for a class record (className exactly "QZObject"), 1 for anything else.
int RecordKind(const char* className);

// Appends the record's setup string to the zero-terminated text in `buffer`
// (SetupBufferSize bytes), for group `group`. Answers 0, or 1 when the string would not fit
// the buffer or the group has no drive: the buffer is then left as it was, never cut short.
int BuildSetupString(const DesktopObjectRecord& record, char* buffer, int group);

// Appends a folder's setup string (the fixed `setup` and its icon on the shared drive) to the
// text in `buffer` (SetupBufferSize bytes). Answers 0, or 1 as BuildSetupString.
int BuildFolderSetupString(const DesktopFolderRecord& folder, char* buffer);

// The drive letter of a group's target drive, 0 when the group names no usable drive.
char GroupDriveLetter(int group);

// Writes texts one after another into a buffer without ever passing its end. Once a text
// does not fit, Finish() puts the buffer back as it was at the start and answers 1.
class BoundedText {
public:
    BoundedText(char* buffer, int size);
    BoundedText& Add(const char* text);
    BoundedText& AddDrive(char letter);   // "D:"; a letter 0 makes the text fail
    int Finish();

private:
    char* buffer_;
    int size_;
    int start_;
    int length_;
    bool failed_ = false;
};
