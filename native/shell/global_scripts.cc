/*
 * Holds the two page scripts the host injects and returns them in the order they must run. The
 * bridge script wraps the host's script message handler in a promise-returning
 * `__BRIDGE__.core.invoke`. It keeps its own copies of JSON, Promise and the array helpers, and it
 * splits long array replies into slices that are parsed in separate tasks. The opener script needs
 * `__BRIDGE__` to exist already. It adds an `opener` member and a click handler for external
 * links, and its scheme list is filled in once at run time from kOpenerUrlPrefixes.
 */
#include "shell/global_scripts.h"

#include <string>

#include "core/url_scope.h"

namespace bw {
namespace {

// The page may replace JSON, Promise members or Object.prototype later on,
// so the bridge keeps its own references and writes the key itself:
// nothing of the page ever sees it.
constexpr std::string_view kBridge = R"JS((function (key) {
  'use strict';
  var handler = window.webkit.messageHandlers.bw_invoke;
  var post = handler.postMessage.bind(handler);
  var stringify = JSON.stringify, parse = JSON.parse, Promise_ = Promise;
  var push = Array.prototype.push, apply = Function.prototype.apply;
  // Runs each queued function in a task of its own, without timers' clamping.
  var later = [], channel = new MessageChannel();
  channel.port1.onmessage = function () { later.shift()(); };
  function inTask(fn) { later.push(fn); channel.port2.postMessage(0); }
  // About 5,000 list rows: each slice parses well within a frame.
  var SLICE = 1 << 20;
  // The next '},{"' at or after `from` that can end an element: within a
  // text a '"' is escaped unless it closes the text, and then ',', '}', ']'
  // or ':' follows it, never a key.
  function nextCut(text, from) {
    var cut = text.indexOf('},{"', from);
    while (cut >= 0 && ',}]:'.indexOf(text.charAt(cut + 4) || ',') >= 0) cut = text.indexOf('},{"', cut + 1);
    return cut;
  }
  // Cuts at least SLICE on. A cut within a nested value makes its slice fail
  // to parse; the slice then doubles, so only whole elements are ever read
  // and a failure costs at most as much again.
  function parseLong(text) {
    if (text.length < 2 * SLICE || text.charAt(0) !== '[') return Promise_.resolve(parse(text));
    return new Promise_(function (resolve, reject) {
      var out = [], at = 1, from = SLICE;
      function step() {
        try {
          var cut = nextCut(text, at + from);
          if (cut < 0) {
            apply.call(push, out, parse('[' + text.slice(at)));
            return resolve(out);
          }
          var part;
          try {
            part = parse('[' + text.slice(at, cut + 1) + ']');
          } catch (e) {
            from = 2 * (cut + 1 - at);
            return inTask(step);
          }
          apply.call(push, out, part);
          at = cut + 2;
          from = SLICE;
          inTask(step);
        } catch (e) {
          reject(e);
        }
      }
      step();
    });
  }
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
      return parseLong(reply.slice(0, last)).then(function (value) {
        if (reply.charAt(last) === 'o') return value;
        throw value;
      });
    });
  }
  var bridge = {};
  Object.defineProperty(bridge, 'core', {enumerable: true, value: Object.freeze({invoke: invoke})});
  Object.defineProperty(window, '__BRIDGE__', {enumerable: true, value: bridge});
}))JS";

// Takes no parameter, so the command key it is called with goes unused; every call passes through
// core.invoke, which adds the key itself. The `with` member is set only when a program is given.
// The click handler ignores clicks already handled, clicks with a non-primary button and links
// outside the listed schemes. A remaining link goes to open_url only if it targets _blank or Ctrl
// or Shift is held, and the browser's own navigation is then cancelled.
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
    if (!link || !/^(@SCHEMES@):/.test(link.href)) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    event.preventDefault();
    invoke('plugin:opener|open_url', {url: link.href});
  });
}))JS";

// The opener's script with the schemes of the opener's scope in its link test.
std::string opener_script() {
  std::string schemes;
  for (std::string_view prefix : kOpenerUrlPrefixes) {
    if (!schemes.empty()) schemes += '|';
    schemes += prefix.substr(0, prefix.find(':'));
  }
  std::string script(kOpener);
  constexpr std::string_view kSlot = "@SCHEMES@";
  // kOpener holds the slot once, so a single replace fills it.
  script.replace(script.find(kSlot), kSlot.size(), schemes);
  return script;
}

}  // namespace

std::span<const std::string_view> global_scripts() {
  static const std::string opener = opener_script();
  // The bridge must come first, since the opener script returns without doing anything when
  // `__BRIDGE__` is missing. Both locals are built once, on the first call. The span and the view
  // of `opener` stay valid for the rest of the program because both refer to static storage.
  static const std::string_view scripts[] = {kBridge, opener};
  return scripts;
}

}  // namespace bw
