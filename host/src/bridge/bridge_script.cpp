/*
 * Holds the JavaScript that forms the page's side of the bridge. invoke posts a call as JSON text
 * and settles a promise with the reply; listen uses it to obtain an id, under which the callback
 * is kept in a map. Events come the other way: the host calls deliver, which walks that map.
 */
#include "bridge/bridge_script.hpp"

namespace cinavo::bridge {

// The script spells out `cinavo` and `__CINAVO_HOST__`, so these must agree with kHandlerName and
// deliver_event. A callback's error is rethrown from a timer so that the remaining listeners still
// run.
const std::string_view kBridgeScript = R"js((() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.cinavo;
  if (!handler || window.top !== window) return;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const listeners = new Map();
  // A reply that is a JSON string without escapes is its text between the quotes; taken as such,
  // a large one (a body's chunk) is neither scanned by the parser nor copied.
  const answer = (reply) =>
    reply.charCodeAt(0) === 34 && reply.indexOf('\\') === -1 ? reply.slice(1, -1) : parse(reply);

  const invoke = (name, args) => new Promise((resolve, reject) => {
    let message;
    try {
      message = stringify({ name, args: args === undefined ? {} : args });
    } catch {
      reject('the arguments cannot be sent to the host');
      return;
    }
    post(message).then(
      (reply) => resolve(answer(reply)),
      (error) => reject(error instanceof Error ? error.message : String(error)),
    );
  });

  const listen = async (event, callback) => {
    const id = await invoke('event.listen', { event });
    listeners.set(id, { event, callback });
    return async () => {
      if (listeners.delete(id)) await invoke('event.unlisten', { event, id });
    };
  };

  const deliver = (event, payload) => {
    for (const listener of listeners.values()) {
      if (listener.event !== event) continue;
      try {
        listener.callback({ event, payload });
      } catch (error) {
        setTimeout(() => { throw error; });
      }
    }
  };

  Object.defineProperty(window, '__CINAVO_HOST__', {
    value: Object.freeze({ invoke, listen, deliver }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();)js";

} // namespace cinavo::bridge
