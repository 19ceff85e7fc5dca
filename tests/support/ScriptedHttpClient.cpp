/*
 * Test HTTP client that hands out queued results in order, one per get, and records every URL
 * asked for. Helpers build a success or failure result and read a whole file's bytes.
 */
#include "support/ScriptedHttpClient.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tolvanik::test {

ScriptedHttpClient::ScriptedHttpClient(std::deque<HttpResult> script)
    : m_script(std::move(script))
{
}

HttpResult ScriptedHttpClient::get(const std::string& url)
{
    urls.push_back(url);
    // Once the script runs out, each further request fails but is still recorded in urls.
    if (m_script.empty())
        return Failure("script ended");
    HttpResult r = std::move(m_script.front());
    m_script.pop_front();
    return r;
}

HttpResult Answer(std::string body) { return HttpResult { true, 200, std::move(body), {} }; }

HttpResult Failure(std::string error) { return HttpResult { false, 500, {}, std::move(error) }; }

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace tolvanik::test
