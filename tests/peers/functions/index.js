// Callable functions of the hosted-backend tests, served by the functions
// emulator. The firebase-functions package comes from tests/peers/node_modules.
const { onCall, HttpsError } = require("firebase-functions/v2/https");

const options = { region: "europe-west1" };

// Answers who called (uid and token claims, null when anonymous) and the data sent.
exports.echo = onCall(options, (request) => ({
  uid: request.auth ? request.auth.uid : null,
  claims: request.auth ? request.auth.token : null,
  data: request.data,
}));

// Fails with the status and message asked for, as a function refusing an operation does.
exports.refuse = onCall(options, (request) => {
  const data = request.data || {};
  throw new HttpsError(data.status || "permission-denied", data.message || "Accès refusé.", data.details);
});
