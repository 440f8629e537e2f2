// Reads a table with the npm package dbffile and prints its records as
// JSON: {"fields": [...], "records": [{"deleted": bool, "values": {...}}]}.
const path = require('path');
const { DBFFile } = require(path.join(process.env.INTEROP_NODE_DIR, 'node_modules', 'dbffile'));

(async () => {
  const table = await DBFFile.open(process.argv[2], { encoding: 'latin1', includeDeletedRecords: true });
  const records = await table.readRecords(1e9);
  const out = records.map((r) => {
    const values = {};
    for (const f of table.fields) {
      const v = r[f.name];
      values[f.name] = v === undefined ? null : v;
    }
    return { deleted: !!r['[DELETED]'], values };
  });
  process.stdout.write(JSON.stringify({ fields: table.fields.map((f) => f.name), records: out }));
})().catch((e) => {
  process.stderr.write(String(e && e.stack ? e.stack : e) + '\n');
  process.exit(1);
});
