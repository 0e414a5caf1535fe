import CDP from "chrome-remote-interface";
const port = Number(process.argv[2]);
const client = await CDP({ host: "127.0.0.1", port, target: (ts) => ts.find((t) => t.url.startsWith("nilo://app/pet.html")) });
const { Runtime } = client;
const r = await Runtime.evaluate({ expression: process.argv[3], awaitPromise: true, returnByValue: true });
console.log(JSON.stringify(r.result.value ?? r));
await client.close();
