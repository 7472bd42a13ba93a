#!/usr/bin/env node
// The document database's gRPC peer of the hosted-backend tests
// (npm @firestore-emulator/server), listening on loopback only.
//   node firestore-peer.js [PORT]
// PORT 0 (the default) lets the system choose a free port. Once it accepts
// calls, one line "firestore peer ready on 127.0.0.1:<port>" is printed; the
// peer ends on SIGTERM, SIGINT or when its standard input closes.
"use strict";

const { FirestoreServer } = require("@firestore-emulator/server");
// The gRPC library the peer itself was built with (it holds its own copy).
const { ServerCredentials } = require(
  require.resolve("@grpc/grpc-js", { paths: [require.resolve("@firestore-emulator/server")] }),
);

const requested = Number.parseInt(process.argv[2] ?? "0", 10);
if (!Number.isInteger(requested) || requested < 0 || requested > 65535) {
  console.error(`invalid port: ${process.argv[2]}`);
  process.exit(2);
}

const peer = new FirestoreServer();
// The package's own start() binds every interface; the tests want loopback.
peer.server.bindAsync(`127.0.0.1:${requested}`, ServerCredentials.createInsecure(), (err, port) => {
  if (err) {
    console.error(`cannot listen on 127.0.0.1:${requested}: ${err.message}`);
    process.exit(1);
  }
  console.log(`firestore peer ready on 127.0.0.1:${port}`);
});

const stop = () => {
  peer.stop();
  process.exit(0);
};
process.on("SIGTERM", stop);
process.on("SIGINT", stop);
process.stdin.on("end", stop);
process.stdin.resume();
