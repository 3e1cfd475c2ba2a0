// Reads a Teams workflow message on standard input and parses its card with Microsoft's
// adaptivecards library (its dist build, in Node). Prints one JSON line: the card's version, the
// number of body elements the library took, and every problem it reported while parsing or
// validating. Exits 0 when the library read the card.
import { createRequire } from "module";

// The library looks for a browser on import; a minimal stand-in is enough for parsing.
globalThis.window = globalThis.window || globalThis;
globalThis.document = globalThis.document || { createElement: () => ({ style: {}, appendChild() {}, setAttribute() {} }) };
globalThis.navigator = globalThis.navigator || { userAgent: "node" };

const require = createRequire(import.meta.url);
const AC = require("adaptivecards/dist/adaptivecards.js");

let input = "";
for await (const chunk of process.stdin) input += chunk;
const message = JSON.parse(input);
const content = message.attachments[0].content;

const context = new AC.SerializationContext();
const card = new AC.AdaptiveCard();
card.parse(content, context);
const problems = [];
for (let i = 0; i < context.eventCount; i++) problems.push(context.getEventAt(i).message);
const validation = card.validateProperties();
for (const event of validation.validationEvents) problems.push(event.message);
const texts = [];
for (let i = 0; i < card.getItemCount(); i++) texts.push(card.getItemAt(i).text);
console.log(JSON.stringify({ version: card.version ? card.version.toString() : null, items: card.getItemCount(), texts, problems }));
