#include "platform/qt/sway_commands.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace glimora {

namespace {

// The i3 IPC framing sway speaks: magic, payload length, message type.
constexpr char magic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::uint32_t runCommand = 0;
constexpr int answerWaitMs = 500;

bool sendAll(int socket, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= std::size_t(sent);
    }
    return true;
}

bool receiveAll(int socket, char* data, std::size_t size) {
    while (size > 0) {
        pollfd wait{socket, POLLIN, 0};
        if (::poll(&wait, 1, answerWaitMs) <= 0) return false;
        const ssize_t got = ::recv(socket, data, size, 0);
        if (got <= 0) return false;
        data += got;
        size -= std::size_t(got);
    }
    return true;
}

}  // namespace

bool swaySessionRunning() {
    const char* path = std::getenv("SWAYSOCK");
    return path && *path;
}

bool runSwayCommand(const std::string& command) {
    const char* path = std::getenv("SWAYSOCK");
    sockaddr_un address{};
    if (!path || std::strlen(path) >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return false;
    std::vector<char> message(magic, magic + sizeof magic);
    const std::uint32_t header[2] = {std::uint32_t(command.size()), runCommand};
    message.insert(message.end(), reinterpret_cast<const char*>(header),
                   reinterpret_cast<const char*>(header) + sizeof header);
    message.insert(message.end(), command.begin(), command.end());
    bool ran = false;
    char answerHeader[sizeof magic + sizeof header];
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        sendAll(socket, message.data(), message.size()) && receiveAll(socket, answerHeader, sizeof answerHeader)) {
        std::uint32_t length = 0;
        std::memcpy(&length, answerHeader + sizeof magic, sizeof length);
        std::string answer(length, '\0');
        // One result per command, each {"success": true} or false with an error.
        if (receiveAll(socket, answer.data(), answer.size()))
            ran = answer.find("\"success\": false") == std::string::npos &&
                  answer.find("\"success\":false") == std::string::npos && answer.find("success") != std::string::npos;
    }
    ::close(socket);
    return ran;
}

}  // namespace glimora
