// Drives the Notion stand-in with the official Notion client (@notionhq/client) at the stand-in's
// base address: creates the page whose body arrives on standard input, then retrieves a database
// and a data source. Prints one JSON line with what the client got back; exits 1 on an error.
import { Client } from "@notionhq/client";

const [base, token, databaseId, dataSourceId] = process.argv.slice(2);
let input = "";
for await (const chunk of process.stdin) input += chunk;
const body = JSON.parse(input);

const notion = new Client({ auth: token, baseUrl: base, notionVersion: "2026-03-11" });
try {
    const page = await notion.pages.create(body);
    const database = await notion.databases.retrieve({ database_id: databaseId });
    const source = await notion.dataSources.retrieve({ data_source_id: dataSourceId });
    console.log(JSON.stringify({ page, database, source }));
} catch (error) {
    console.log(JSON.stringify({ error: String(error) }));
    process.exit(1);
}
