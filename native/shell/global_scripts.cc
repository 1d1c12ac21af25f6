#include "shell/global_scripts.h"

namespace bw {
namespace {

// The page may replace JSON, Promise members or Object.prototype later on,
// so the bridge keeps its own references and writes the key itself:
// nothing of the page ever sees it.
constexpr std::string_view kBridge = R"JS((function (key) {
  'use strict';
  var handler = window.webkit.messageHandlers.bw_invoke;
  var post = handler.postMessage.bind(handler);
  var stringify = JSON.stringify, parse = JSON.parse;
  function invoke(cmd, args) {
    var text;
    try {
      text = stringify(args === undefined ? {} : args);
    } catch (e) {
      return Promise.reject(String(e && e.message || e));
    }
    if (typeof text !== 'string') text = 'null';
    var message = '{"key":"' + key + '","cmd":' + stringify(String(cmd)) +
        ',"args":' + stringify(text) + '}';
    return post(message).then(function (reply) {
      var last = reply.length - 1;
      var value = parse(reply.slice(0, last));
      if (reply.charAt(last) === 'o') return value;
      throw value;
    });
  }
  var bridge = {};
  Object.defineProperty(bridge, 'core', {enumerable: true, value: Object.freeze({invoke: invoke})});
  Object.defineProperty(window, '__BRIDGE__', {enumerable: true, value: bridge});
}))JS";

constexpr std::string_view kOpener = R"JS((function () {
  'use strict';
  var bridge = window.__BRIDGE__;
  if (!bridge) return;
  var invoke = bridge.core.invoke;
  function named(args, program) {
    if (program !== undefined) args['with'] = program;
    return args;
  }
  Object.defineProperty(bridge, 'opener', {enumerable: true, value: Object.freeze({
    openPath: function (path, program) {
      return invoke('plugin:opener|open_path', named({path: path}, program));
    },
    openUrl: function (url, program) {
      return invoke('plugin:opener|open_url', named({url: url}, program));
    },
    revealItemInDir: function (paths) {
      return invoke('plugin:opener|reveal_item_in_dir', {paths: Array.isArray(paths) ? paths : [paths]});
    }
  })});
  document.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || !event.target.closest) return;
    var link = event.target.closest('a[href]');
    if (!link || !/^(https?|mailto|tel):/.test(link.href)) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    event.preventDefault();
    invoke('plugin:opener|open_url', {url: link.href});
  });
}))JS";

constexpr std::string_view kScripts[] = {kBridge, kOpener};

}  // namespace

std::span<const std::string_view> global_scripts() { return kScripts; }

}  // namespace bw
