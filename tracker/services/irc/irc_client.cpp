/*
 * Runs one chat connection at a time, driven by the socket's signals. Connect checks the settings
 * and opens the socket either to the server or to a proxy. Received bytes feed the proxy handshake
 * until it is done and the IRC session after that, while the session's own output comes back
 * through WriteBytes. Failures, quits and remote closes all end in OnSocketClosed, where `active_`
 * makes sure that an attempt reports its end once.
 */
#include "tracker/services/irc/irc_client.h"

#include <QHostAddress>
#include <QHostInfo>

namespace sorv::irc {

// The session's callback uses `socket_`, which is initialised after it, so it must not run during
// construction.
IrcClient::IrcClient(IrcEvents& events, QObject* parent)
    : QObject(parent),
      events_(events),
      session_(events, [this](std::string_view bytes) { WriteBytes(bytes); }),
      socket_(new QTcpSocket(this)) {
  // Bytes are taken out on every notice, so Qt's own buffer stays small; the line buffer bounds the rest.
  socket_->setReadBufferSize(64 * 1024);
  connect(socket_, &QTcpSocket::connected, this, &IrcClient::OnSocketConnected);
  connect(socket_, &QTcpSocket::readyRead, this, &IrcClient::OnReadyRead);
  connect(socket_, &QTcpSocket::disconnected, this, &IrcClient::OnSocketClosed);
  connect(socket_, &QTcpSocket::errorOccurred, this, &IrcClient::OnSocketError);
}

IrcClient::~IrcClient() {
  // Reporting goes off first so that closing sends no error or disconnect event. The slots are
  // detached before abort, which would otherwise call back into this object, and flush comes
  // before it because abort drops unsent data such as the quit line.
  reporting_ = false;
  if (session_.Open()) session_.Quit(config_.quitMessage);
  socket_->disconnect(this);
  if (socket_->state() == QAbstractSocket::ConnectedState) socket_->flush();
  socket_->abort();
}

void IrcClient::Connect(const IrcConfig& config) {
  if (active_) {
    socket_->abort();
    // The abort may already have brought us here through the disconnected signal; `active_` is
    // then false and this call reports nothing more.
    OnSocketClosed();
  }
  config_ = config;
  serverPort_ = ParsePort(config.port);
  events_.BeforeConnect(config.host, serverPort_);
  // Set before the checks, so a bad port or empty host also reports a disconnect after its error.
  active_ = true;
  session_.Reset();
  if (serverPort_ == 0) return Fail("Invalid port '" + config.port + "'");
  if (config.host.empty()) return Fail("No server given");
  socks_.reset();
  ++attempt_;
  if (config.socksLevel != 4 && config.socksLevel != 5) {
    socket_->connectToHost(QString::fromStdString(config.host), static_cast<quint16>(serverPort_));
    return;
  }
  // The default is put in here because ParsePort would turn an empty text into 6667.
  proxyPort_ = ParsePort(config.socksPort.empty() ? std::string("1080") : config.socksPort);
  if (proxyPort_ == 0) return Fail("Invalid SOCKS port '" + config.socksPort + "'");
  QHostAddress literal;
  if (config.socksLevel == 5 || literal.setAddress(QString::fromStdString(config.host))) {
    return StartProxy(config.host);
  }
  // SOCKS 4 carries only an IPv4 address, so the name is looked up here first.
  const int attempt = attempt_;
  QHostInfo::lookupHost(QString::fromStdString(config.host), this, [this, attempt](const QHostInfo& info) {
    // Connect and Quit raise `attempt_`, so an answer for attempt 1 that arrives during attempt 2
    // is dropped.
    if (attempt != attempt_ || !active_) return;
    for (const QHostAddress& a : info.addresses()) {
      if (a.protocol() == QAbstractSocket::IPv4Protocol) return StartProxy(a.toString().toStdString());
    }
    Fail("Cannot find the address of " + config_.host);
  });
}

void IrcClient::StartProxy(const std::string& target) {
  socks_.emplace(config_.socksLevel, target, static_cast<std::uint16_t>(serverPort_));
  if (socks_->state() == SocksHandshake::State::Failed) return Fail(socks_->error());
  socket_->connectToHost(QString::fromStdString(config_.socksHost), static_cast<quint16>(proxyPort_));
}

void IrcClient::Disconnect() {
  Quit(config_.quitMessage);
}

void IrcClient::Quit(std::string_view message) {
  if (session_.Open()) {
    session_.Quit(message.empty() ? std::string_view(config_.quitMessage) : message);
    session_.Reset();
    socket_->disconnectFromHost();
  } else if (active_) {
    ++attempt_;
    socket_->abort();
  }
  // With a look-up pending the socket was never opened and sends no signal, so the end is reported
  // from here.
  if (active_ && socket_->state() == QAbstractSocket::UnconnectedState) OnSocketClosed();
}

void IrcClient::ChangeNick(std::string_view nick) {
  config_.nick = std::string(nick);
  session_.ChangeNick(nick);
}

void IrcClient::OnSocketConnected() {
  // Only the proxy has been reached so far; the session starts when the handshake is done.
  if (socks_) {
    WriteBytes(socks_->TakeOutput());
    return;
  }
  StartSession();
}

void IrcClient::StartSession() {
  events_.SocketConnect();
  session_.Register(config_.nick, config_.user, config_.realName);
}

void IrcClient::OnReadyRead() {
  while (socket_->bytesAvailable() > 0) {
    const QByteArray chunk = socket_->read(16 * 1024);
    if (chunk.isEmpty()) break;
    std::string_view bytes(chunk.constData(), static_cast<std::size_t>(chunk.size()));
    if (socks_ && socks_->state() != SocksHandshake::State::Done) {
      socks_->Receive(bytes);
      switch (socks_->state()) {
        case SocksHandshake::State::Failed:
          return Fail(socks_->error());
        case SocksHandshake::State::Sending:
          WriteBytes(socks_->TakeOutput());
          continue;
        case SocksHandshake::State::Waiting:
          continue;
        case SocksHandshake::State::Done: {
          // Bytes that followed the proxy's last answer in the same read already belong to the IRC
          // server, so they go to the session after it has registered.
          const std::string rest = socks_->TakeLeftover();
          StartSession();
          session_.Receive(rest);
          continue;
        }
      }
    }
    session_.Receive(bytes);
  }
}

void IrcClient::WriteBytes(std::string_view bytes) {
  if (bytes.empty() || socket_->state() != QAbstractSocket::ConnectedState) return;
  socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void IrcClient::Fail(const std::string& why) {
  if (reporting_) events_.ServerError(why);
  session_.Reset();
  socket_->abort();
  if (active_) OnSocketClosed();
}

void IrcClient::OnSocketError(QAbstractSocket::SocketError error) {
  if (error == QAbstractSocket::RemoteHostClosedError) return;  // the closing itself is reported
  if (!active_) return;
  Fail(socket_->errorString().toStdString());
}

void IrcClient::OnSocketClosed() {
  session_.Reset();
  socks_.reset();
  if (!active_) return;
  // Cleared before the event, so a listener that calls Connect from it does not find the old
  // attempt still running.
  active_ = false;
  if (reporting_) events_.SocketDisconnect();
}

}  // namespace sorv::irc
