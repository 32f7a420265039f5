/*
 * Turns address and range text into one 16-byte form and works out which address a proxied request
 * came from. IPv4 sits in bytes 12 to 15 behind ten zero bytes and ff ff, so range parsing shifts
 * IPv4 prefix lengths before it masks the base. The resolver builds on both: it parses the peer
 * and the header hops, looks them up among the trusted ranges and returns rebuilt text.
 */
#include "server/AddressRanges.h"

#include "server/Text.h"

#include <arpa/inet.h>
#include <charconv>
#include <cstring>

namespace hoplark::server {

std::optional<IpAddress> IpAddress::parse(std::string_view text) {
    text = trimBlanks(text);
    // Brackets are stripped so that an IPv6 address written as in a URL parses too; a port after
    // the bracket still makes the text invalid.
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    if (text.empty() || text.size() > 64) return std::nullopt;
    const std::string copy(text);
    IpAddress address;
    in_addr v4{};
    if (::inet_pton(AF_INET, copy.c_str(), &v4) == 1) {
        address.bytes[10] = 0xff;
        address.bytes[11] = 0xff;
        std::memcpy(&address.bytes[12], &v4, 4);
        return address;
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, copy.c_str(), &v6) == 1) {
        std::memcpy(address.bytes.data(), &v6, 16);
        return address;
    }
    return std::nullopt;
}

bool IpAddress::isV4() const {
    for (int i = 0; i < 10; ++i) {
        if (bytes[i] != 0) return false;
    }
    return bytes[10] == 0xff && bytes[11] == 0xff;
}

std::string IpAddress::toString() const {
    char text[INET6_ADDRSTRLEN] = {};
    if (isV4()) {
        ::inet_ntop(AF_INET, &bytes[12], text, sizeof text);
    } else {
        ::inet_ntop(AF_INET6, bytes.data(), text, sizeof text);
    }
    return text;
}

// Bytes inside the prefix stay, bytes past it become 0 and the boundary byte is cut. With 108
// bits, byte 13 has 108 - 104 = 4 left, so its mask is 0xf0.
IpAddress IpAddress::masked(int prefixBits) const {
    IpAddress out = *this;
    for (int i = 0; i < 16; ++i) {
        const int bitsHere = prefixBits - i * 8;
        if (bitsHere >= 8) continue;
        out.bytes[i] = bitsHere <= 0 ? 0 : static_cast<std::uint8_t>(out.bytes[i] & (0xff << (8 - bitsHere)));
    }
    return out;
}

std::optional<AddressRange> AddressRange::parse(std::string_view text) {
    text = trimBlanks(text);
    const auto slash = text.find('/');
    const auto address = IpAddress::parse(text.substr(0, slash));
    if (!address) return std::nullopt;
    const int familyBits = address->isV4() ? 32 : 128;
    int bits = familyBits;
    if (slash != std::string_view::npos) {
        const auto digits = text.substr(slash + 1);
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
        if (error != std::errc{} || end != digits.data() + digits.size() || bits < 0 || bits > familyBits) {
            return std::nullopt;
        }
    }
    AddressRange range;
    // An IPv4 /8 becomes 8 + 96 = 104. The base is masked as well, because `contains` compares it
    // with a masked address.
    range.prefixBits = bits + (128 - familyBits);
    range.base = address->masked(range.prefixBits);
    return range;
}

std::string ClientAddressResolver::resolve(const std::string& peer, std::string_view forwardedFor) const {
    const auto peerAddress = IpAddress::parse(peer);
    if (!peerAddress) return peer;
    if (trusted_.empty() || !trusted_.lookup(*peerAddress)) return peerAddress->toString();
    // Walk the header from the right: each trusted hop vouches for the one before it.
    std::string client = peerAddress->toString();
    // For "A, B, P" with only P trusted, client becomes P, then B, and A is never read. An
    // unreadable hop keeps the last good address.
    while (!forwardedFor.empty()) {
        const auto comma = forwardedFor.rfind(',');
        const auto hop = comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
        forwardedFor = comma == std::string_view::npos ? std::string_view{} : forwardedFor.substr(0, comma);
        const auto hopAddress = IpAddress::parse(hop);
        if (!hopAddress) break;
        client = hopAddress->toString();
        if (!trusted_.lookup(*hopAddress)) break;
    }
    return client;
}

} // namespace hoplark::server
