// Command numbers of menus, toolbars and accelerators: the numbers the UI file stores.
#pragma once

namespace velmo::cmd {

// A menu item's number tells which entry it is by its distance from the first number of its range.
// The favourites, phrases and tab ranges touch (6000 and 6001, 8000 and 8001), so none of these
// can grow at a shared edge without running into its neighbour.
inline constexpr int Help = 18;
inline constexpr int FavouritesFirst = 500, FavouritesLast = 6000;
inline constexpr int PhrasesFirst = 6001, PhrasesLast = 8000;
// Ten numbers, 8001 to 8010. The history range below holds fifteen, 8023 to 8037; both ends belong
// to the range.
inline constexpr int TabByNumberFirst = 8001, TabByNumberLast = 8010;
inline constexpr int HistoryFirst = 8023, HistoryLast = 8037;

// These five belong to the colour bar. The plain send, 331, has its own button, while its narrower
// forms are the three numbers from 32893.
inline constexpr int ColourForeground = 328, ColourBackground = 329, ColourBlink = 330, ColourSend = 331,
                     ColourSendMenu = 332;
// 1000 also lies between FavouritesFirst and FavouritesLast, so the number alone does not tell
// this item from a favourite; the menu it came from has to.
inline constexpr int CustomizeToolbarItem = 1000; // the main toolbar's own menu
// Same order as the last three values of ColorSend.
inline constexpr int ColourSendForeground = 32893, ColourSendBackground = 32894, ColourSendReset = 32895;

// Numbers from here on are above 32767, so they must be kept in an int: in a signed 16-bit value
// 32771 would turn into -32765.
inline constexpr int SiteList = 32771;
inline constexpr int QuickConnect = 32772;
inline constexpr int Disconnect = 32773;
inline constexpr int CloseTab = 32774;
inline constexpr int Exit = 32775;
inline constexpr int Copy = 32776;
inline constexpr int Paste = 32777;
inline constexpr int SelectScreen = 32778;
inline constexpr int SendTextFile = 32779;
inline constexpr int PreviousTab = 32780;
inline constexpr int NextTab = 32781;
inline constexpr int Font = 32782;
inline constexpr int BellJumps = 32783;
inline constexpr int FullScreen = 32784;
inline constexpr int Options = 32785;
inline constexpr int AddFavourite = 32786;
inline constexpr int About = 32790;
inline constexpr int Punctel = 32791;
inline constexpr int Reconnect = 32792;
inline constexpr int CopyAnsi = 32794;
inline constexpr int Colours = 32795;
// The document commands are not one unbroken run: SaveDocumentAs is 32845, and toolbar and menu
// numbers lie between the others. Test for them by name, not by range.
inline constexpr int NewDocument = 32796;
inline constexpr int SaveDocument = 32798;
inline constexpr int OpenDocument = 32799;
inline constexpr int ClearDocument = 32800;
inline constexpr int AnsiToolbar = 32801;
inline constexpr int DocumentMenu = 32802;
inline constexpr int InsertMode = 32803;
inline constexpr int MainToolbar = 32805;
inline constexpr int StatusBar = 32806;
inline constexpr int TabBar = 32807;
inline constexpr int AddressBar = 32808;
inline constexpr int CursorLeft = 32809, CursorRight = 32810, Backspace = 32811;
inline constexpr int Background = 32812;
inline constexpr int PageUp = 32815, PageDown = 32816;
inline constexpr int TabsAtBottom = 32817;
inline constexpr int ClearHistory = 32833;
inline constexpr int Hotkeys = 32834;
inline constexpr int DbcsMenu = 32835;
inline constexpr int ScrollBar = 32836;
inline constexpr int Phrases = 32837;
inline constexpr int ShellRegistration = 32840;
inline constexpr int CopyPaste = 32841;
inline constexpr int SmoothDrawing = 32844;
inline constexpr int SaveDocumentAs = 32845;
inline constexpr int AddToHomepage = 32848;
inline constexpr int SelectBuffer = 32850;
inline constexpr int FocusAddress = 32855;
inline constexpr int ReopenTabsAtStart = 32861;
inline constexpr int LastTab = 32862;
inline constexpr int DbcsArrowKeys = 32870, DbcsMouse = 32871, DbcsBackspace = 32872, DbcsDelete = 32873;
inline constexpr int SiteSettings = 32874;
inline constexpr int CopyLink = 32876;
inline constexpr int Rovan = 32884;
inline constexpr int LocalAddress = 32885;
inline constexpr int CustomizeToolbar = 32886;
inline constexpr int Backup = 32887;
inline constexpr int OpenSelection = 32888, OpenSelectionHttp = 32889, OpenSelectionBbs = 32890,
                     OpenSelectionFtp = 32891;
inline constexpr int LockWindow = 32892;
inline constexpr int Import = 32907;
inline constexpr int CloseButton = 32913;
inline constexpr int BackToPreviousTab = 32923;
inline constexpr int Find = 57636;

} // namespace velmo::cmd
