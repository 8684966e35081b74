// Version of the song library, reported by the tools.
namespace sorv {
const char* SongLibraryVersion() { return "0.1.0"; }
}  // namespace sorv
