// Tests of the session's own pieces that need no network: the parsing of "host:port"
// addresses and the bounded store of data held back until its player is announced.
#include <gtest/gtest.h>

#include <string>

#include "platform/net/enet_address.h"
#include "platform/net/held_data.h"

namespace kx::platform::net::enet {
namespace {

// Checks address splitting, the store of held data and the message queue in memory, with no
// connection opened. Addresses run through a table of accepted and refused texts. Held blocks are
// filed under both member and player and move into a MessageQueue on release, so those tests read
// their results from the queue. Byte counts differ between the two: the store counts payload
// alone, while the queue adds 64 for each message.
struct AddressCase {
  const char* text;
  bool ok;
  const char* host;
  uint16_t port;
  bool explicitPort;
};

const AddressCase kAddresses[] = {
    {"localhost", true, "localhost", 2350, false},
    {"127.0.0.1:7000", true, "127.0.0.1", 7000, true},
    {"10.0.0.2:65535", true, "10.0.0.2", 65535, true},
    {"example:1", true, "example", 1, true},
    {"a:b:9", true, "a:b", 9, true},  // the port follows the last colon
    {"host:0", false, "", 0, false},
    {"host:65536", false, "", 0, false},
    {"host:123456", false, "", 0, false},
    {"host:", false, "", 0, false},
    {"host:12a", false, "", 0, false},
    {"host:-1", false, "", 0, false},
    {":7000", false, "", 0, false},
    {"", false, "", 0, false},
};

TEST(NetAddressTest, HostAndPortAreSplitAndCheckedAsWritten) {
  for (const AddressCase& c : kAddresses) {
    SCOPED_TRACE(c.text);
    std::string host;
    uint16_t port = 0;
    // Starts as true so that the row without a port proves the call clears it.
    bool explicitPort = true;
    ASSERT_EQ(splitHostPort(c.text, 2350, host, port, explicitPort), c.ok);
    // A refused row compares the result alone; its empty host and zero port are fillers, not
    // promised outputs.
    if (!c.ok) continue;
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(port, c.port);
    EXPECT_EQ(explicitPort, c.explicitPort);
  }
}

Queued block(PlayerId from, size_t size, uint8_t fill) {
  Queued q;
  q.msg.from = from;
  q.data.assign(size, fill);
  return q;
}

TEST(HeldDataTest, ReleasesOnePlayersBlocksInOrderAndKeepsTheRest) {
  HeldData held(1000);
  ASSERT_TRUE(held.hold(2, block(7, 10, 1)));
  ASSERT_TRUE(held.hold(2, block(8, 20, 2)));
  ASSERT_TRUE(held.hold(2, block(7, 30, 3)));
  ASSERT_TRUE(held.hold(3, block(7, 40, 4)));  // another member's claim to player 7
  EXPECT_EQ(held.bytes(), 100u);

  MessageQueue out;
  held.release(2, 7, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out.at(0).data, std::vector<uint8_t>(10, 1));
  EXPECT_EQ(out.at(1).data, std::vector<uint8_t>(30, 3));
  // 100 - 10 - 30 leaves player 8's 20 bytes and the 40 that member 3 sent for player 7.
  EXPECT_EQ(held.bytes(), 60u);

  held.release(2, 8, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out.at(2).data, std::vector<uint8_t>(20, 2));
  held.release(2, 8, out);  // nothing more from it
  EXPECT_EQ(out.size(), 3u);
  EXPECT_EQ(held.bytes(), 40u);
}

TEST(HeldDataTest, TheBoundRefusesABlockAndAMemberThatLeavesGivesItsShareBack) {
  HeldData held(100);
  ASSERT_TRUE(held.hold(2, block(7, 60, 1)));
  // 60 + 41 is one byte over the bound. The refusal must leave the count alone, so that 40 then
  // fits exactly.
  EXPECT_FALSE(held.hold(3, block(9, 41, 2)));
  EXPECT_EQ(held.bytes(), 60u);
  ASSERT_TRUE(held.hold(3, block(9, 40, 2)));
  EXPECT_FALSE(held.hold(3, block(9, 1, 3)));

  held.forget(2);
  EXPECT_EQ(held.bytes(), 40u);
  EXPECT_TRUE(held.hold(3, block(9, 60, 4)));
  MessageQueue out;
  held.release(2, 7, out);  // what the member that left sent is gone
  EXPECT_TRUE(out.empty());

  held.clear();
  EXPECT_EQ(held.bytes(), 0u);
  held.release(3, 9, out);
  EXPECT_TRUE(out.empty());
}

TEST(MessageQueueTest, PlainMessagesAreDroppedOldestFirstAndGuaranteedOnesNever) {
  MessageQueue queue;
  auto message = [](PlayerId from, size_t size, bool guaranteed) {
    // The fill wraps at 256 (300 becomes 44), which is harmless here because only senders and byte
    // counts are compared.
    Queued q = block(from, size, static_cast<uint8_t>(size));
    q.guaranteed = guaranteed;
    return q;
  };
  queue.push(message(1, 100, false));
  queue.push(message(2, 200, true));
  queue.push(message(3, 300, false));
  queue.push(message(4, 400, false));
  Queued notice;  // a system notice is not data, and stays
  notice.guaranteed = false;
  queue.push(notice);
  size_t full = 100 + 200 + 300 + 400 + 5 * 64;
  EXPECT_EQ(queue.bytes(), full);

  std::vector<PlayerId> dropped;
  // The first argument is the number of bytes to free: 164 falls short of 200, guaranteed message
  // 2 is skipped, and 164 + 364 = 528 suffices, so 4 stays.
  queue.dropPlain(200, [&](const Queued& q) { dropped.push_back(q.msg.from); });
  EXPECT_EQ(dropped, (std::vector<PlayerId>{1, 3}));  // the 164 bytes of 1 were not enough
  EXPECT_EQ(queue.bytes(), full - 164 - 364);
  // Asking for more than can be freed drops the last plain message and stops.
  queue.dropPlain(100000, [&](const Queued& q) { dropped.push_back(q.msg.from); });
  EXPECT_EQ(dropped, (std::vector<PlayerId>{1, 3, 4}));
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue.at(0).msg.from, 2u);
  EXPECT_EQ(queue.at(1).msg.from, 0u);
  queue.pop();
  queue.pop();
  EXPECT_EQ(queue.bytes(), 0u);
  // The peak keeps the highest count even after the queue has emptied.
  EXPECT_EQ(queue.peak(), full);
}

}  // namespace
}  // namespace kx::platform::net::enet
