#pragma once

// One HTTP GET, bounded in time and in size: what the version check needs
// from the network and nothing more. libcurl does the work; nothing here
// runs a shell or keeps state between calls besides libcurl's one-time
// global set-up.

#include <cstddef>
#include <string>

struct HttpLimits
{
  // Resolving the name and connecting; a host that does not resolve or does
  // not answer costs at most this long.
  long connectTimeoutMs = 3000;
  // The whole transfer, connecting included: the user interface waits for
  // it, so a server that accepts and then stalls must not hold it longer.
  long totalTimeoutMs = 6000;
  // A version answer is a few bytes; more than this is not read, so a wrong
  // or hostile server cannot make the caller buffer without limit.
  size_t maxBodyBytes = 64 * 1024;
};

struct HttpAnswer
{
  // The body as far as it arrived, at most maxBodyBytes.
  std::string body;
  // The status of the final response (after redirects); 0 when no response
  // line arrived.
  long status = 0;
  // The body arrived whole, or was cut at the limit on purpose. False for
  // every failure: no connection, a time-out, a connection lost mid-body.
  bool ended = false;
  // The server had more to send than maxBodyBytes.
  bool cut = false;

  bool statusOK() const { return status >= 200 && status < 300; }
};

// Any thread; blocks the caller for at most totalTimeoutMs. Only http and https
// addresses are fetched, and only those are followed on a redirect.
HttpAnswer httpGet(const std::string& address, const HttpLimits& limits);
