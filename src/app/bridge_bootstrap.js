// Runs in each of our own pages before their scripts (appended to Qt's
// qwebchannel.js inside one function scope, so neither leaks a global).
// Defines window.__NILORA_BRIDGE__: a Promise of the bridge that
// web/shared/bridge.ts hands to the command client and the live queries.
  if (location.protocol !== "nilo:" || location.host !== "app" || window.__NILORA_BRIDGE__) return;

  const connect = () =>
    new Promise((resolve, reject) => {
      let tries = 0;
      const attempt = () => {
        if (typeof qt === "object" && qt && qt.webChannelTransport) {
          new QWebChannel(qt.webChannelTransport, (channel) => {
            // When the page could first call in, on the page's own clock (bench/startup reads it).
            performance.mark("nilora-bridge");
            resolve(make(channel.objects.nilora));
          });
        } else if (++tries > 200) {
          reject(new Error("The desktop bridge is not available"));
        } else {
          setTimeout(attempt, 5);
        }
      };
      attempt();
    });

  function make(host) {
    let nextId = 1;
    const pending = new Map();
    const listeners = new Map();

    host.replied.connect((id, ok, text) => {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      if (!ok) {
        call.reject(text);
        return;
      }
      let value;
      try {
        value = JSON.parse(text);
      } catch (e) {
        call.reject(String(e));
        return;
      }
      call.resolve(value);
    });

    host.event.connect((name, text) => {
      const handlers = listeners.get(name);
      if (!handlers || handlers.size === 0) return;
      let payload = null;
      try {
        payload = JSON.parse(text);
      } catch (e) {
        console.error("bad event payload for " + name, e);
        return;
      }
      for (const handler of Array.from(handlers)) {
        try {
          handler(payload);
        } catch (e) {
          console.error(e);
        }
      }
    });

    // The shell asks before a sticky note's window goes whether the page holds
    // unsaved words; the page's handler stores them, and the shell waits
    // (within its limit) for the answer. Without a handler it answers at once.
    let saveHandler = null;
    host.saveRequested.connect((token) => {
      let pending;
      try {
        pending = Promise.resolve(saveHandler ? saveHandler() : undefined);
      } catch (e) {
        pending = Promise.reject(e);
      }
      pending.catch((e) => console.error(e)).finally(() => host.saved(token));
    });

    // Shell operations answer "" when done, else the refusal text.
    const op = (method, ...args) =>
      new Promise((resolve, reject) => host[method](...args, (refusal) => (refusal ? reject(refusal) : resolve())));

    return Object.freeze({
      invoke(command, args) {
        return new Promise((resolve, reject) => {
          let text;
          try {
            text = JSON.stringify(args === undefined ? {} : args);
          } catch (e) {
            reject(String(e));
            return;
          }
          // More than any command takes (kMaxCallArgsBytes of lib/call_args.h,
          // which the shell also refuses by length): answered here, so the
          // megabytes never cross to the shell, whose thread hands in every
          // page's calls and draws every window.
          if (text.length > 1048576) {
            reject("command " + String(command) + " arguments are too large");
            return;
          }
          const id = nextId++;
          pending.set(id, { resolve, reject });
          host.invoke(id, String(command), text);
        });
      },
      async listen(name, handler) {
        name = String(name);
        let handlers = listeners.get(name);
        const first = !handlers;
        if (first) {
          handlers = new Set();
          listeners.set(name, handlers);
        }
        // A handler added twice is two subscriptions, each with its own remover.
        const entry = (payload) => handler(payload);
        handlers.add(entry);
        if (first) {
          try {
            await op("listen", name);
          } catch (refusal) {
            handlers.delete(entry);
            if (handlers.size === 0) listeners.delete(name);
            throw refusal;
          }
        }
        let removed = false;
        return async () => {
          if (removed) return;
          removed = true;
          handlers.delete(entry);
          if (handlers.size === 0 && listeners.get(name) === handlers) {
            listeners.delete(name);
            await op("unlisten", name);
          }
        };
      },
      startDragging() {
        return op("startDragging");
      },
      startResizeDragging() {
        return op("startResizeDragging");
      },
      close() {
        return op("close");
      },
      giveFocusBack() {
        return op("giveFocusBack");
      },
      onSaveRequest(handler) {
        saveHandler = typeof handler === "function" ? handler : null;
        return () => {
          if (saveHandler === handler) saveHandler = null;
        };
      },
    });
  }

  Object.defineProperty(window, "__NILORA_BRIDGE__", { value: connect(), enumerable: false, writable: false });
