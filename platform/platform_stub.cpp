// Keeps the library non-empty while its folder is filled.
namespace velmo::platform_detail {
int platformLibrary = 0;
}
