#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hoplark::server {

// An IPv4 or IPv6 address, kept as 16 bytes; IPv4 addresses (and IPv4-mapped IPv6 ones) are stored in
// the ::ffff:0:0/96 form so that one table answers for both families.
struct IpAddress {
    std::array<std::uint8_t, 16> bytes{};

    static std::optional<IpAddress> parse(std::string_view text);
    bool isV4() const;
    std::string toString() const;
    IpAddress masked(int prefixBits) const;
    bool operator==(const IpAddress&) const = default;
};

// "10.0.0.0/8", "2001:db8::/32", or a single address.
struct AddressRange {
    IpAddress base;
    int prefixBits = 128; // in the 128-bit form

    static std::optional<AddressRange> parse(std::string_view text);
    bool contains(const IpAddress& address) const { return address.masked(prefixBits) == base; }
};

// Longest-prefix lookup over a set of ranges: one hash probe per distinct prefix length, so large
// imported lists stay cheap per request.
template <typename Value> class AddressRangeTable {
  public:
    void add(const AddressRange& range, Value value) {
        byLength_[range.prefixBits][key(range.base)] = std::move(value);
    }
    bool empty() const { return byLength_.empty(); }

    const Value* lookup(const IpAddress& address) const {
        for (auto it = byLength_.rbegin(); it != byLength_.rend(); ++it) {
            const auto found = it->second.find(key(address.masked(it->first)));
            if (found != it->second.end()) return &found->second;
        }
        return nullptr;
    }

  private:
    static std::string key(const IpAddress& a) { return std::string(a.bytes.begin(), a.bytes.end()); }
    std::map<int, std::unordered_map<std::string, Value>> byLength_;
};

// Decides which address a request comes from. Only when the peer is a configured proxy is the
// X-Forwarded-For header believed, and then only up to the first hop that is not a trusted proxy.
class ClientAddressResolver {
  public:
    void addTrustedProxy(const AddressRange& range) { trusted_.add(range, true); }
    std::string resolve(const std::string& peer, std::string_view forwardedFor) const;

  private:
    AddressRangeTable<bool> trusted_;
};

} // namespace hoplark::server
