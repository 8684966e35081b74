#pragma once
// The tracker's side of the ReWire link: binding the ReWire library, registering the device library, opening
// and closing the channel "VQ25", and ReWireThread, which serves the device's audio requests, transport and
// audio information while the link is the output device ("ReWire").
//
// The user interface is reached through ReWireShell: transport and audio-information changes run on its
// thread (run and wait), the main window's ReWire button and its closing are its business. The output
// devices and the transport reach this unit through ReWireOutputNeighbours and ReWireTransportNeighbours.
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "tracker/engine/output/output_neighbours.h"
#include "tracker/engine/transport.h"

namespace sorv {

inline constexpr const char* kReWireDeviceEntry = "Sorvinaxel";
inline constexpr const char* kReWireChannelName = "VQ25";

class ReWireShell {
 public:
  virtual ~ReWireShell() = default;
  // Runs `job` on the user-interface thread and returns once it ran; returns false without running it when
  // `cancel` becomes true first (the link is being closed from that thread).
  virtual bool RunAndWait(const std::function<void()>& job, const std::atomic<bool>& cancel);
  // The main window's ReWire tool button `trewire` (hint "ReWire Panel").
  virtual void ShowReWireButton(bool /*visible*/) {}
  // Posts WM_CLOSE to the main window.
  virtual void CloseMainWindow() {}
  // A message box without owner; through the output devices' boxes by default.
  virtual void ShowMessageBox(std::string_view caption, std::string_view text, MessageIcon icon);
};
ReWireShell& ReWireShellPeer();
void InstallReWireShell(ReWireShell* shell);

// ---- state ----------------------------------------------------------------------------------------------
extern std::uint32_t ReWireChannel;  // 0 = none
extern bool ReWireMode;
extern bool ReWireDeviceLoaded;
extern bool ReWireAutoSelected;
extern std::atomic<std::int32_t> ReWireLastResult;  // set by both threads
extern std::uint32_t ReWireRenderEvent;
extern bool ReWireTempoMaster;
extern std::atomic<double> ReWireTempo;

// ---- operations ----------------------------------------------------------------------------------------
bool InitReWire();
bool DoneReWire();
bool ReWireIsCloseOK();
void OpenReWire();
void CloseReWire();
void DisconnectReWireChannel();
// The bytes sent, or -1 when the library's send does not answer 1. Whole messages, from any thread.
int ReWireSend(std::uint16_t pipe, const void* data, std::uint32_t size);
// Bit 15 of `pipe` set: whichever of pipes 0 and 1 holds a whole message of `size` bytes (`pipe` then names
// it). The size read, or -1.
int ReWireReceive(std::uint16_t& pipe, void* data, std::uint32_t size, int retries);
// The device is still at the other end of the channel.
bool ReWireConnected();
// The ReWire branch of StartSound: saves the format, opens the link, the opening handshake. True when the
// link serves.
bool StartReWireOutput();
// StopSound's restore of the format the branch saved.
void RestoreReWireFormat();

// Positions in 1/15360 beat.
std::int32_t SongPosToPPQ(int order, int row, int tick);
struct ReWireSongPosition {
  int Order = -1;  // -1: past the song's end
  int Row = 0;
  int Tick = 0;
  std::int32_t SampleOffset = 0;
};
ReWireSongPosition PPQToSongPos(std::int64_t ppq);

// What the program does when the device starts it as its panel: the link becomes the output device and is
// opened (StartSound). True when it serves; the caller then runs its event loop until ReWireShell's
// CloseMainWindow, and then calls StopSound and DoneReWire.
bool ServeReWireLink();

// The output devices' and the transport's views of the link, and the ReWire tempo for UpdateHostTempo.
class ReWireOutputNeighbours : public OutputNeighbours {
 public:
  bool ReWireMode() override;
  void CloseReWire() override;
  bool StartReWireOutput() override;
  void RestoreReWireFormat() override;
};
class ReWireTransportNeighbours : public TransportNeighbours {
 public:
  bool ReWireMode() override;
  bool ReWireTempoMaster() override;
  int ReWireSend(std::uint16_t pipe, std::span<const std::uint8_t> data) override;
};
// MixCallbacks.ReWireHostTempo: the host's tempo while the link runs and the program is not tempo master.
bool ReWireHostTempo(double& tempo);
void InstallReWireHostTempo();

}  // namespace sorv
