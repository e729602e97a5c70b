// Keeps the library non-empty while its folders are filled.
namespace velmo::gui_detail {
int guiLibrary = 0;
}
