#pragma once

#include <string_view>

// The help lines (80 characters, all of row 24) and message box texts (28 characters,
// inside the frame) that several screens share.
namespace korvanel::messages {

inline constexpr std::string_view kFormHelp =
    " <Enter> Next Field      <Del> Clear Field     <End> Recycle     <F10> Continue ";
inline constexpr std::string_view kNamesHelp =
    "     <Enter> = Next Field       <Del> = Clear Field       <F10> = Continue      ";
inline constexpr std::string_view kDataEntryHelp =
    "  <Enter> Next Field      <Del> Clear Field      <Ins> Add      <F10> Continue  ";
inline constexpr std::string_view kDirectoryHelp =
    "       <End> = Recycle        <Del> = Clear Field        <F10> = Continue       ";
inline constexpr std::string_view kReadyToWriteHelp =
    " <PgDn> = Previous Screen       <End> = Recycle Program        <F10> = Continue ";
inline constexpr std::string_view kBlankHelp =
    "                                                                                ";
inline constexpr std::string_view kCheckingFileHelp =
    "       CHECKING FILE                                                            ";
// korvanel's own boxes that ask for a key, its disk error box, its closing screens.
inline constexpr std::string_view kPressAnyKeyToContinue =
    "         PRESS ANY KEY TO CONTINUE                                              ";
// Every other program's disk error box and boxes that ask for a key, and the last page of
// korvanel's directory listing.
inline constexpr std::string_view kUtilityPressAnyKey =
    "           PRESS ANY KEY                                                        ";
inline constexpr std::string_view kResultPressAnyKey =
    "         PRESS ANY KEY                                                          ";
inline constexpr std::string_view kFieldNotNamed =
    "        DATA FIELD NOT NAMED !                             PRESS ANY KEY        ";

inline constexpr std::string_view kReadyToWrite = "   READY TO WRITE TO DISK   ";
inline constexpr std::string_view kCreatingNewFile = "     CREATING NEW FILE      ";
inline constexpr std::string_view kAddingData = "    ADDING DATA TO FILE     ";
inline constexpr std::string_view kDeleting = "     DELETING FROM FILE     ";
inline constexpr std::string_view kDiskError = "   D I S K   E R R O R !    ";
inline constexpr std::string_view kLimitReached1 = "    PROGRAM LIMIT REACHED   ";
inline constexpr std::string_view kLimitReached2 = "     NO MORE DATA INPUT!    ";
inline constexpr std::string_view kMismatch1 = "     FILE DATA DOES NOT     ";
inline constexpr std::string_view kMismatch2 = "  MATCH FIELDS REQUIREMENT  ";
inline constexpr std::string_view kCapacity1 = "    DATA IN FILE EXCEEDS    ";
inline constexpr std::string_view kCapacity2 = "     PROGRAM CAPACITY !     ";
// The result line of a utility that wrote a file, the file's path after it.
inline constexpr std::string_view kFileCreated = "        FILE CREATED: ";
// A program named on the menu that cannot be started from here.
inline constexpr std::string_view kNotAvailable1 = "   PROGRAM NOT AVAILABLE !  ";
inline constexpr std::string_view kNotAvailable2 = "   IT CANNOT BE STARTED     ";

}  // namespace korvanel::messages
