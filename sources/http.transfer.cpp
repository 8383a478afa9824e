#include "http.transfer.h"

#include <curl/curl.h>

#include <memory>

namespace
{
// libcurl's global set-up must run once before the first transfer and not
// twice at the same time; a function-local static gives both. It is never
// undone: other code in the host's process may use libcurl too, and our
// module's unloading must not pull it from under them.
bool curlReady()
{
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

struct BodySink
{
  std::string& body;
  size_t maxBytes;
  bool cut;
};

size_t appendBody(char* data, size_t size, size_t count, void* user)
{
  auto& sink = *static_cast<BodySink*>(user);
  const size_t bytes = size * count;
  const size_t room = sink.maxBytes - sink.body.size();
  if (bytes > room)
  {
    sink.body.append(data, room);
    sink.cut = true;
    return 0;  // anything but `bytes` stops the transfer
  }
  sink.body.append(data, bytes);
  return bytes;
}

struct CurlCleanup
{
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
} // namespace

HttpAnswer httpGet(const std::string& address, const HttpLimits& limits)
{
  HttpAnswer answer;
  if (!curlReady())
    return answer;
  std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
  if (!curl)
    return answer;

  BodySink sink{answer.body, limits.maxBodyBytes, false};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // The address comes from a build setting; whatever it holds, and wherever
  // a server redirects, nothing but the web's own protocols is spoken.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
  // Time-outs by signal would disturb the host's own signal handling and
  // are unsafe with more than one thread.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);

  const CURLcode result = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.cut = sink.cut;
  answer.ended = result == CURLE_OK || (result == CURLE_WRITE_ERROR && sink.cut);
  return answer;
}
