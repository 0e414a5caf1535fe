// The desktop tests' X11 client in plain protocol: windows of their own, their
// properties and pixels, messages to the window manager, a system-tray
// host that docks icons (the freedesktop tray protocol over XEmbed), and a
// rival program that grabs a key combination before ours does. Replies,
// errors and events are told apart as they arrive.

import net from "node:net";

const pad4 = (n) => (4 - (n % 4)) % 4;

export class XClient {
  static async open(display = process.env.DISPLAY) {
    const number = String(display).replace(/^[^:]*:/, "").split(".")[0];
    const socket = net.createConnection(`/tmp/.X11-unix/X${number}`);
    await new Promise((resolve, reject) => {
      socket.once("connect", resolve);
      socket.once("error", reject);
    });
    const c = new XClient(socket);
    const setup = Buffer.alloc(12);
    setup.write("l", 0, "latin1");
    setup.writeUInt16LE(11, 2);
    socket.write(setup);
    const head = await c.raw((b) => (b.length < 8 ? null : 8 + b.readUInt16LE(6) * 4));
    if (head[0] !== 1) throw new Error("the X server refused the connection");
    c.idBase = head.readUInt32LE(12);
    c.nextId = 1;
    c.minKeycode = head[34];
    c.maxKeycode = head[35];
    const vendor = head.readUInt16LE(24);
    const formats = head[29];
    c.root = head.readUInt32LE(40 + vendor + pad4(vendor) + 8 * formats);
    c.streaming = true;
    c.pump();
    return c;
  }

  constructor(socket) {
    this.socket = socket;
    this.buffer = Buffer.alloc(0);
    this.rawWaiting = null;
    this.sequence = 0;
    this.pending = new Map(); // sequence -> {resolve, reject}
    this.events = [];
    this.listeners = [];
    socket.on("data", (d) => {
      this.buffer = Buffer.concat([this.buffer, d]);
      this.pump();
    });
  }

  raw(size) {
    return new Promise((resolve) => {
      this.rawWaiting = { size, resolve };
      this.pump();
    });
  }

  pump() {
    if (this.rawWaiting) {
      const need = this.rawWaiting.size(this.buffer);
      if (need === null || this.buffer.length < need) return;
      const out = this.buffer.subarray(0, need);
      this.buffer = this.buffer.subarray(need);
      const { resolve } = this.rawWaiting;
      this.rawWaiting = null;
      resolve(out);
    }
    if (!this.streaming) return;
    while (this.buffer.length >= 32) {
      const kind = this.buffer[0] & 0x7f;
      const need = kind === 1 || kind === 35 ? 32 + this.buffer.readUInt32LE(4) * 4 : 32;
      if (this.buffer.length < need) return;
      const packet = this.buffer.subarray(0, need);
      this.buffer = this.buffer.subarray(need);
      if (kind === 0 || kind === 1) {
        const seq = packet.readUInt16LE(2);
        const waiter = this.pending.get(seq);
        if (!waiter) continue;
        this.pending.delete(seq);
        if (kind === 0) waiter.reject(Object.assign(new Error(`X error ${packet[1]}`), { code: packet[1] }));
        else waiter.resolve(packet);
      } else {
        for (const l of this.listeners) l(packet);
      }
    }
  }

  // Sends a request; with `reply`, waits for its reply. A checked request
  // without a reply is followed by a round trip that shows its error.
  request(bytes, { reply = false, checked = false } = {}) {
    this.socket.write(bytes);
    const seq = (this.sequence = (this.sequence + 1) & 0xffff);
    if (reply) return new Promise((resolve, reject) => this.pending.set(seq, { resolve, reject }));
    if (!checked) return Promise.resolve();
    const failed = new Promise((_, reject) => this.pending.set(seq, { resolve: () => undefined, reject }));
    return Promise.race([failed, this.internAtom("WM_NAME")]).finally(() => this.pending.delete(seq));
  }

  newId() {
    return this.idBase | this.nextId++;
  }

  async internAtom(name) {
    const n = Buffer.byteLength(name);
    const req = Buffer.alloc(8 + n + pad4(n));
    req[0] = 16;
    req.writeUInt16LE(req.length / 4, 2);
    req.writeUInt16LE(n, 4);
    req.write(name, 8, "latin1");
    const r = await this.request(req, { reply: true });
    return r.readUInt32LE(8);
  }

  // The window that owns the selection `name`, 0 for none.
  async selectionOwner(name) {
    const req = Buffer.alloc(8);
    req[0] = 23; // GetSelectionOwner
    req.writeUInt16LE(2, 2);
    req.writeUInt32LE(await this.internAtom(name), 4);
    const r = await this.request(req, { reply: true });
    return r.readUInt32LE(8);
  }

  // The pixels of a rectangle of `window` (the root: what the screen shows)
  // as [r, g, b] rows, read with GetImage in ZPixmap format (32 bits a pixel
  // on a depth-24 screen).
  async pixels(window, x, y, width, height) {
    const req = Buffer.alloc(20);
    req[0] = 73; // GetImage
    req[1] = 2; // ZPixmap
    req.writeUInt16LE(5, 2);
    req.writeUInt32LE(window, 4);
    req.writeInt16LE(x, 8);
    req.writeInt16LE(y, 10);
    req.writeUInt16LE(width, 12);
    req.writeUInt16LE(height, 14);
    req.writeUInt32LE(0xffffffff, 16);
    const r = await this.request(req, { reply: true });
    const data = r.subarray(32);
    const rows = [];
    for (let j = 0; j < height; j++) {
      const row = [];
      for (let i = 0; i < width; i++) {
        const o = (j * width + i) * 4;
        row.push([data[o + 2], data[o + 1], data[o]]);
      }
      rows.push(row);
    }
    return rows;
  }

  // A top-level window of the root's depth, unmapped; `states` are
  // _NET_WM_STATE atoms by name for the window manager to apply at the map.
  // An override-redirect window is left alone by the window manager.
  async createWindow({
    x = 0,
    y = 0,
    width = 200,
    height = 150,
    title = "",
    states = [],
    background = 0x303030,
    overrideRedirect = false,
    eventMask = 0,
  } = {}) {
    const id = this.newId();
    // Attribute values go in the order of their bits in the value mask.
    const values = [];
    let mask = 0;
    if (background !== null) (mask |= 0x2), values.push(background); // CWBackPixel
    if (overrideRedirect) (mask |= 0x200), values.push(1); // CWOverrideRedirect
    if (eventMask) (mask |= 0x800), values.push(eventMask); // CWEventMask
    const req = Buffer.alloc(32 + values.length * 4);
    req[0] = 1; // CreateWindow
    req[1] = 0; // the parent's depth
    req.writeUInt16LE(req.length / 4, 2);
    req.writeUInt32LE(id, 4);
    req.writeUInt32LE(this.root, 8);
    req.writeInt16LE(x, 12);
    req.writeInt16LE(y, 14);
    req.writeUInt16LE(width, 16);
    req.writeUInt16LE(height, 18);
    req.writeUInt16LE(0, 20); // border
    req.writeUInt16LE(1, 22); // InputOutput
    req.writeUInt32LE(0, 24); // the parent's visual
    req.writeUInt32LE(mask, 28);
    values.forEach((v, i) => req.writeUInt32LE(v, 32 + i * 4));
    await this.request(req, { checked: true });
    if (title) await this.setProperty(id, "WM_NAME", "STRING", 8, Buffer.from(title, "latin1"));
    if (states.length) {
      const atoms = Buffer.alloc(states.length * 4);
      for (let i = 0; i < states.length; i++) atoms.writeUInt32LE(await this.internAtom(states[i]), i * 4);
      await this.setProperty(id, "_NET_WM_STATE", "ATOM", 32, atoms);
    }
    return id;
  }

  async setProperty(window, name, type, format, data) {
    const req = Buffer.alloc(24 + data.length + pad4(data.length));
    req[0] = 18; // ChangeProperty
    req[1] = 0; // Replace
    req.writeUInt16LE(req.length / 4, 2);
    req.writeUInt32LE(window, 4);
    req.writeUInt32LE(await this.internAtom(name), 8);
    req.writeUInt32LE(await this.internAtom(type), 12);
    req[16] = format;
    req.writeUInt32LE(data.length / (format / 8), 20);
    data.copy(req, 24);
    await this.request(req, { checked: true });
  }

  // Sets the events this connection hears of `window` (ChangeWindowAttributes's
  // event mask): each client has its own selection.
  selectInput(window, mask) {
    const req = Buffer.alloc(16);
    req[0] = 2; // ChangeWindowAttributes
    req.writeUInt16LE(4, 2);
    req.writeUInt32LE(window, 4);
    req.writeUInt32LE(0x800, 8); // CWEventMask
    req.writeUInt32LE(mask, 12);
    return this.request(req, { checked: true });
  }

  // A request whose only argument is a window (MapWindow 8, UnmapWindow 10,
  // DestroyWindow 4).
  windowRequest(opcode, window, checked) {
    const req = Buffer.alloc(8);
    req[0] = opcode;
    req.writeUInt16LE(2, 2);
    req.writeUInt32LE(window, 4);
    return this.request(req, { checked });
  }

  mapWindow(window, { checked = true } = {}) {
    return this.windowRequest(8, window, checked);
  }

  unmapWindow(window) {
    return this.windowRequest(10, window, true);
  }

  destroyWindow(window) {
    return this.windowRequest(4, window, true);
  }

  // A client message about `window` to the window manager (sent to the root
  // window, as EWMH asks): `type` by name, up to five 32-bit values.
  async messageWindowManager(window, type, values) {
    const req = Buffer.alloc(44);
    req[0] = 25; // SendEvent
    req.writeUInt16LE(11, 2);
    req.writeUInt32LE(this.root, 4);
    req.writeUInt32LE(0x100000 | 0x80000, 8); // SubstructureRedirect, SubstructureNotify
    req[12] = 33; // ClientMessage
    req[13] = 32;
    req.writeUInt32LE(window, 16);
    req.writeUInt32LE(await this.internAtom(type), 20);
    values.forEach((v, i) => req.writeUInt32LE(v, 24 + i * 4));
    await this.request(req, { checked: true });
  }

  // The first key code whose first symbol is `keysym`.
  async keycodeOf(keysym) {
    const count = this.maxKeycode - this.minKeycode + 1;
    const req = Buffer.alloc(8);
    req[0] = 101;
    req.writeUInt16LE(2, 2);
    req[4] = this.minKeycode;
    req[5] = count;
    const r = await this.request(req, { reply: true });
    const per = r[1];
    for (let i = 0; i < count; i++) if (r.readUInt32LE(32 + i * per * 4) === keysym) return this.minKeycode + i;
    throw new Error(`no key for keysym ${keysym}`);
  }

  // GrabKey on the root window; rejects with the server's error (10: taken).
  grabKey(keycode, modifiers) {
    const req = Buffer.alloc(16);
    req[0] = 33;
    req[1] = 0;
    req.writeUInt16LE(4, 2);
    req.writeUInt32LE(this.root, 4);
    req.writeUInt16LE(modifiers, 8);
    req[10] = keycode;
    req[11] = 1;
    req[12] = 1;
    return this.request(req, { checked: true });
  }

  // Presses (or releases) a key as the keyboard would, through the XTEST
  // extension; resolves once the server has taken it.
  async fakeKey(keycode, press) {
    if (this.xtest === undefined) {
      const name = "XTEST";
      const req = Buffer.alloc(8 + name.length + pad4(name.length));
      req[0] = 98;
      req.writeUInt16LE(req.length / 4, 2);
      req.writeUInt16LE(name.length, 4);
      req.write(name, 8, "latin1");
      const r = await this.request(req, { reply: true });
      if (!r[8]) throw new Error("the X server has no XTEST");
      this.xtest = r[9];
    }
    const req = Buffer.alloc(36);
    req[0] = this.xtest;
    req[1] = 2; // FakeInput
    req.writeUInt16LE(9, 2);
    req[4] = press ? 2 : 3;
    req[5] = keycode;
    req.writeUInt32LE(0, 8);
    req.writeUInt32LE(this.root, 12);
    await this.request(req, { checked: true });
  }

  close() {
    this.socket.destroy();
  }
}

// A system tray: owns _NET_SYSTEM_TRAY_S0, announces itself, and reparents
// every icon that asks to dock into its own window. `docked` lists the icon
// windows; `waitForDock` resolves with the first one.
export async function startTrayHost() {
  const c = await XClient.open();
  const selection = await c.internAtom("_NET_SYSTEM_TRAY_S0");
  const opcode = await c.internAtom("_NET_SYSTEM_TRAY_OPCODE");
  const manager = await c.internAtom("MANAGER");
  // Override-redirect, as a panel's tray stands where it is put: a window
  // manager would frame and place an ordinary window elsewhere.
  const tray = await c.createWindow({
    width: 64,
    height: 32,
    background: null,
    overrideRedirect: true,
    eventMask: 0x20000 | 0x80000, // StructureNotify, SubstructureNotify
  });
  // Icons may go away meanwhile: their maps are not waited on.
  const map = (w) => c.mapWindow(w, { checked: false });
  await map(tray);
  const own = Buffer.alloc(16);
  own[0] = 22;
  own.writeUInt16LE(4, 2);
  own.writeUInt32LE(tray, 4);
  own.writeUInt32LE(selection, 8);
  own.writeUInt32LE(0, 12);
  await c.request(own, { checked: true });

  const host = { tray, docked: [], waiters: [], client: c };
  c.listeners.push(async (e) => {
    if ((e[0] & 0x7f) !== 33 || e.readUInt32LE(8) !== opcode || e.readUInt32LE(16) !== 0) return;
    const icon = e.readUInt32LE(20);
    const reparent = Buffer.alloc(16);
    reparent[0] = 7;
    reparent.writeUInt16LE(4, 2);
    reparent.writeUInt32LE(icon, 4);
    reparent.writeUInt32LE(tray, 8);
    await c.request(reparent);
    await map(icon);
    host.docked.push(icon);
    for (const w of host.waiters.splice(0)) w(icon);
  });
  // The first icon docked, also one that docked before the call.
  host.waitForDock = (limitMs = 20000) =>
    new Promise((resolve, reject) => {
      if (host.docked.length) return resolve(host.docked[0]);
      const timer = setTimeout(() => reject(new Error(`no icon docked within ${limitMs} ms`)), limitMs);
      host.waiters.push((icon) => {
        clearTimeout(timer);
        resolve(icon);
      });
    });
  host.close = () => c.close();

  // MANAGER to the root window: trays that start late are found this way.
  const announce = Buffer.alloc(44);
  announce[0] = 25;
  announce[1] = 0;
  announce.writeUInt16LE(11, 2);
  announce.writeUInt32LE(c.root, 4);
  announce.writeUInt32LE(0x20000, 8);
  announce[12] = 33;
  announce[13] = 32;
  announce.writeUInt32LE(c.root, 16);
  announce.writeUInt32LE(manager, 20);
  announce.writeUInt32LE(0, 24);
  announce.writeUInt32LE(selection, 28);
  announce.writeUInt32LE(tray, 32);
  await c.request(announce, { checked: true });
  return host;
}
