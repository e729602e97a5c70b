// What a transport reported to its owner, in order, for the tests of every transport kind. Any event
// that the transport contract forbids (one after onClosed, data before onConnected) is noted.
#pragma once

#include "term/transport.h"
#include "tools/testhost/script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace velmo::test {

struct TransportRecorder : TransportEvents {
    int resolved = 0;
    std::vector<int> connected;
    std::vector<int> closed;
    std::vector<size_t> chunkSizes;
    std::string data;
    const uint8_t* firstChunk = nullptr;
    bool chunksInOneBuffer = true; // every chunk came in the transport's one receive buffer
    bool eventAfterClose = false;
    std::function<void()> afterChunk; // a test's look at the transport between chunks

    size_t largestChunk() const {
        return chunkSizes.empty() ? 0 : *std::max_element(chunkSizes.begin(), chunkSizes.end());
    }

    void onResolved() override {
        if (!connected.empty() || !closed.empty()) eventAfterClose = true;
        ++resolved;
    }
    void onConnected(int error) override {
        if (!closed.empty()) eventAfterClose = true;
        connected.push_back(error);
    }
    void onReceived(const uint8_t* bytes, size_t size) override {
        if (!closed.empty() || connected.empty()) eventAfterClose = true;
        if (!firstChunk) firstChunk = bytes;
        if (bytes != firstChunk) chunksInOneBuffer = false;
        chunkSizes.push_back(size);
        data.append(reinterpret_cast<const char*>(bytes), size);
        if (afterChunk) afterChunk();
    }
    void onClosed(int error) override {
        if (!closed.empty()) eventAfterClose = true;
        closed.push_back(error);
    }
};

inline testhost::Script script(const std::string& text) {
    testhost::Script s;
    std::string error;
    EXPECT_TRUE(testhost::parseScript(text, s, error)) << error;
    return s;
}

} // namespace velmo::test
