#pragma once

#include "quotes/HttpClient.h"

#include <deque>
#include <string>
#include <vector>

namespace tolvanik::test {

// Plays back one result per request and records the URLs asked for.
class ScriptedHttpClient final : public HttpClient {
public:
    explicit ScriptedHttpClient(std::deque<HttpResult> script = {});
    HttpResult get(const std::string& url) override;
    void disconnect() override { ++disconnects; }

    std::vector<std::string> urls;
    int disconnects = 0;

private:
    std::deque<HttpResult> m_script;
};

HttpResult Answer(std::string body); // a complete body with status 200
HttpResult Failure(std::string error = "HTTP 500");

// A file's bytes; throws when it cannot be read.
std::string ReadFileBytes(const std::string& path);

} // namespace tolvanik::test
