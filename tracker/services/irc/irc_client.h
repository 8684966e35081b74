// The chat connection: an IRC conversation over a Qt TCP socket, directly or through a SOCKS 4 or 5 proxy.
// No widgets; the chat window implements `IrcEvents` and calls the operations below.
#pragma once

#include <QObject>
#include <QTcpSocket>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tracker/services/irc/irc_events.h"
#include "tracker/services/irc/irc_session.h"
#include "tracker/services/irc/socks_handshake.h"

namespace sorv::irc {

// What the settings give the connection. Ports are kept as the settings' text; an empty port means 6667.
struct IrcConfig {
  std::string host;
  std::string port;
  std::string nick;
  std::string user = "sorvinaxel";
  std::string realName = std::string(kFingerAnswer);
  std::string quitMessage = "Sorvinaxel";
  // Level 4 or 5 uses the proxy; 0 connects directly.
  int socksLevel = 0;
  std::string socksHost;
  std::string socksPort;
};

class IrcClient : public QObject {
  Q_OBJECT

 public:
  explicit IrcClient(IrcEvents& events, QObject* parent = nullptr);
  ~IrcClient() override;

  void Connect(const IrcConfig& config);
  // Quits with the configured message and closes the socket.
  void Disconnect();

  // The server conversation is open: lines given now are sent, at other times they are dropped.
  bool Connected() const { return session_.Open(); }
  // A connection is being made or is up: `Disconnect` ends either.
  bool Active() const { return active_; }
  const std::string& Nick() const { return session_.Nick(); }

  void SendRaw(std::string_view line) { session_.SendRaw(line); }
  void SendPrivmsg(std::string_view to, std::string_view text) { session_.SendPrivmsg(to, text); }
  void SendAction(std::string_view to, std::string_view text) { session_.SendAction(to, text); }
  void Join(std::string_view channel, std::string_view key = {}) { session_.Join(channel, key); }
  void Part(std::string_view channel) { session_.Part(channel); }
  void Quit(std::string_view message);
  void ChangeNick(std::string_view nick);

 private:
  void OnSocketConnected();
  void OnReadyRead();
  void OnSocketClosed();
  void OnSocketError(QAbstractSocket::SocketError error);
  void StartSession();
  void StartProxy(const std::string& target);
  void WriteBytes(std::string_view bytes);
  void Fail(const std::string& why);

  IrcEvents& events_;
  IrcSession session_;
  QTcpSocket* socket_;
  IrcConfig config_;
  std::optional<SocksHandshake> socks_;
  bool active_ = false;    // an attempt is running: its end reports `SocketDisconnect` once
  bool reporting_ = true;  // off while the client is destroyed
  int serverPort_ = 0;
  int proxyPort_ = 0;
  int attempt_ = 0;  // a late host look-up of an earlier attempt is ignored
};

}  // namespace sorv::irc
