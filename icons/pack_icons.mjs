// Packs the rendered PNGs of <folder> (named <size>.png) into a Windows .ico and a macOS .icns.
// Both formats take PNG images as they are.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [folder, icoPath, icnsPath] = process.argv.slice(2);
const png = (size) => readFileSync(join(folder, `${size}.png`));

// ICO: header, one 16-byte directory entry per image, then the images.
const icoSizes = [16, 24, 32, 48, 64, 256];
const images = icoSizes.map(png);
const header = Buffer.alloc(6 + 16 * images.length);
header.writeUInt16LE(0, 0);
header.writeUInt16LE(1, 2); // icon
header.writeUInt16LE(images.length, 4);
let offset = header.length;
images.forEach((img, i) => {
  const e = 6 + 16 * i;
  const size = icoSizes[i];
  header.writeUInt8(size >= 256 ? 0 : size, e); // 0 means 256
  header.writeUInt8(size >= 256 ? 0 : size, e + 1);
  header.writeUInt8(0, e + 2); // no palette
  header.writeUInt8(0, e + 3);
  header.writeUInt16LE(1, e + 4); // planes
  header.writeUInt16LE(32, e + 6); // bits per pixel
  header.writeUInt32LE(img.length, e + 8);
  header.writeUInt32LE(offset, e + 12);
  offset += img.length;
});
writeFileSync(icoPath, Buffer.concat([header, ...images]));

// ICNS: "icns" and the total length, then typed chunks of PNG data.
const icnsTypes = [["icp4", 16], ["icp5", 32], ["icp6", 64], ["ic07", 128], ["ic08", 256], ["ic09", 512]];
const chunks = icnsTypes.map(([type, size]) => {
  const data = png(size);
  const head = Buffer.alloc(8);
  head.write(type, 0, "ascii");
  head.writeUInt32BE(data.length + 8, 4);
  return Buffer.concat([head, data]);
});
const body = Buffer.concat(chunks);
const top = Buffer.alloc(8);
top.write("icns", 0, "ascii");
top.writeUInt32BE(body.length + 8, 4);
writeFileSync(icnsPath, Buffer.concat([top, body]));
