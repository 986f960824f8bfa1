// Drives the desktop app's own window: starts `sondrel` with WebKit's remote
// inspector on a loopback port and evaluates script in the page it shows.
// Run it under a display and a session bus (xvfb-run, dbus-run-session);
// Node 20 needs --experimental-websocket.

import { spawn } from "node:child_process";
import { createServer } from "node:net";
import { join } from "node:path";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// The inspector's page lists its targets with the socket address of each.
async function socketPath(port, deadline) {
  while (Date.now() < deadline) {
    try {
      const listing = await (await fetch(`http://127.0.0.1:${port}/`)).text();
      const found = listing.match(/\/socket\/\d+\/\d+\/WebPage/);
      if (found) return found[0];
    } catch {
      // Not listening yet.
    }
    await sleep(100);
  }
  throw new Error("the window's inspector did not come up");
}

class InspectorLink {
  constructor(socket) {
    this.socket = socket;
    this.target = null;
    this.nextId = 1;
    this.pending = new Map();
    this.targetReady = [];
    socket.onmessage = (message) => this.receive(JSON.parse(message.data));
  }

  receive(message) {
    if (message.method === "Target.targetCreated") {
      this.target = message.params.targetInfo.targetId;
      for (const resolve of this.targetReady.splice(0)) resolve();
    } else if (message.method === "Target.targetDestroyed") {
      if (message.params.targetId === this.target) this.target = null;
    } else if (message.method === "Target.dispatchMessageFromTarget") {
      const inner = JSON.parse(message.params.message);
      const waiting = this.pending.get(inner.id);
      if (!waiting) return;
      this.pending.delete(inner.id);
      waiting(inner);
    }
  }

  async send(method, params) {
    if (!this.target) await new Promise((resolve) => this.targetReady.push(resolve));
    const id = this.nextId++;
    const answer = new Promise((resolve) => this.pending.set(id, resolve));
    this.socket.send(
      JSON.stringify({
        id,
        method: "Target.sendMessageToTarget",
        params: { targetId: this.target, message: JSON.stringify({ id, method, params }) },
      }),
    );
    return answer;
  }
}

// Starts the app on `dataDir` with `env` added (a variable given as
// undefined is removed); answers the window's handle.
export async function startRealWindow({ binDir, dataDir, env = {}, timeoutMs = 60_000 }) {
  const port = await freePort();
  const fullEnv = {
    ...process.env,
    SONDREL_DATA_DIR: dataDir,
    WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}`,
    ...env,
  };
  for (const [name, value] of Object.entries(fullEnv)) if (value === undefined) delete fullEnv[name];
  const child = spawn(join(binDir, "sondrel"), [], { env: fullEnv, stdio: ["ignore", "ignore", "pipe"] });
  let errors = "";
  child.stderr.on("data", (chunk) => (errors += chunk));
  const ended = new Promise((resolve) => child.once("exit", resolve));

  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill("SIGTERM");
      const stopped = await Promise.race([ended.then(() => true), sleep(10_000)]);
      if (!stopped) child.kill("SIGKILL");
      await ended;
    }
  };

  try {
    const deadline = Date.now() + timeoutMs;
    const path = await Promise.race([
      socketPath(port, deadline),
      ended.then((code) => {
        throw new Error(`sondrel ended with ${code}: ${errors.trim()}`);
      }),
    ]);
    const socket = new WebSocket(`ws://127.0.0.1:${port}${path}`);
    await new Promise((resolve, reject) => {
      socket.onopen = resolve;
      socket.onerror = () => reject(new Error("cannot reach the window's inspector"));
    });
    const link = new InspectorLink(socket);

    // The value of a script expression in the page, a promise's once it
    // settles; a thrown error or a rejection is thrown here.
    const evaluate = async (expression) => {
      const started = await link.send("Runtime.evaluate", {
        expression: `Promise.resolve((${expression}))`,
      });
      if (started.error) throw new Error(started.error.message);
      if (started.result.wasThrown) throw new Error(started.result.result.description);
      const answer = await link.send("Runtime.awaitPromise", {
        promiseObjectId: started.result.result.objectId,
        returnByValue: true,
      });
      if (answer.error) throw new Error(answer.error.message);
      if (answer.result.wasThrown) throw new Error(answer.result.result.description);
      return answer.result.result.value;
    };

    // Polls until the expression is truthy; answers its value.
    const waitFor = async (expression, { timeout = 15_000, every = 50 } = {}) => {
      const end = Date.now() + timeout;
      for (;;) {
        const value = await evaluate(expression).catch(() => undefined);
        if (value) return value;
        if (Date.now() > end) throw new Error(`timed out waiting for ${expression}`);
        await sleep(every);
      }
    };

    return {
      evaluate,
      waitFor,
      errors: () => errors,
      stop: async () => {
        socket.close();
        await stop();
      },
    };
  } catch (error) {
    await stop();
    throw error;
  }
}
