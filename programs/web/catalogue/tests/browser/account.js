// Drives chromium (headless, through playwright-core) through the patron's account and the
// basket as a patron would. Arguments: the catalogue's address and the folder for screenshots
// and the HTML of every page. Prints "FAIL what" for each failed check; exit code 1 then.
'use strict';
const fs = require('fs');
const path = require('path');
const { chromium } = require('playwright-core');

const [base, out] = process.argv.slice(2);
fs.mkdirSync(path.join(out, 'pages'), { recursive: true });
let failures = 0;
let pageNo = 0;

function check(ok, what) {
  if (!ok) {
    failures++;
    console.log('FAIL ' + what);
  }
}

function record(page) {
  page.on('response', async (response) => {
    if (response.request().resourceType() !== 'document') return;
    try {
      const body = await response.text();
      pageNo++;
      fs.writeFileSync(path.join(out, 'pages', String(pageNo).padStart(3, '0') + '.html'), body);
    } catch (e) {
      // replaced before its body was read
    }
  });
}

async function session(context) {
  const cookies = await context.cookies(base);
  const c = cookies.find((k) => k.name === 'KVSESSION');
  return c ? c.value : '';
}

async function text(page) {
  return page.innerText('body');
}

async function shot(page, name) {
  await page.screenshot({ path: path.join(out, name + '.png'), fullPage: true });
}

async function signIn(page, card, pin) {
  await page.fill('input[name="USER"]', card);
  await page.fill('input[name="PASS"]', pin);
  await Promise.all([page.waitForNavigation(), page.click('#sign-in')]);
}

(async () => {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  try {
    const context = await browser.newContext();
    const a = await context.newPage();
    record(a);
    await a.goto(base);
    const url = () => a.url().replace(/\/[^/]*$/, '').replace(/(-\d{5}).*$/, '$1');
    // A link carrying USER and PASS logs nobody in.
    await a.goto(base + '/' + (await session(context)) + '-00001/bor-verify?USER=20001000000001&PASS=JS-SECRET');
    check((await text(a)).includes('Please give your card number and PIN.'), 'GET login: message 156');
    // The overview behind the login form; the session id changes at the login.
    await a.goto(base + '/' + (await session(context)) + '-00002/bor-info');
    check((await a.$('input[name="PASS"]')) !== null, 'overview: the login form first');
    await shot(a, 'login');
    const before = await session(context);
    await signIn(a, '20001000000001', 'JS-SECRET');
    const after = await session(context);
    check(after !== before && after.length === 20, 'login: a new session id');
    let body = await text(a);
    check(body.includes('Smith'), 'overview: the name');
    check(/Balance\s+-?\d+,\d\d/.test(body), 'overview: the balance');
    await shot(a, 'overview');

    // The basket: a record stored twice, displayed, one item deleted, cleared.
    const here = base + '/' + after + '-00010';
    await a.goto(here + '/basket-store?BASE=L-BIB&IDN=2');
    await a.goto(here + '/basket-store?BASE=L-BIB&IDN=2');
    check((await text(a)).includes('The record is in your basket already.'), 'basket: stored twice (163)');
    await a.goto(here + '/basket-store?BASE=L-BIB&IDN=3');
    await a.goto(here + '/basket-display');
    check((await a.innerText('#basket-count')) === '2', 'basket: two items');
    await shot(a, 'basket');
    await Promise.all([a.waitForNavigation(), a.click('a.delete >> nth=0')]);
    check((await a.innerText('#basket-count')) === '1', 'basket: one deleted');
    await Promise.all([a.waitForNavigation(), a.click('#basket-clear')]);
    check((await text(a)).includes('Your basket has been emptied.'), 'basket: cleared');

    // A hold asked for while logged out: the login form, then the check; the hold placed.
    const other = await browser.newContext();
    const b = await other.newPage();
    record(b);
    await b.goto(base);
    await b.goto(base + '/' + (await session(other)) + '-00001/hold-request?BASE=L-BIB&IDN=1&SEQ=1');
    check((await b.$('input[name="PASS"]')) !== null, 'hold while logged out: the login form');
    await signIn(b, '20001000000002', 'AS-SECRET');
    check((await b.$('#hold-form')) !== null, 'hold: the form after the login');
    await shot(b, 'hold-form');
    await Promise.all([b.waitForNavigation(), b.click('#hold-form input[type="submit"]')]);
    check((await text(b)).includes('Your request has been placed.'), 'hold placed (182)');
    await shot(b, 'hold-placed');

    for (const p of [a, b]) {
      const t = await text(p);
      check(!/-\d{2,3}\b/.test(t), 'no bare error number: ' + t.slice(0, 80));
    }
  } finally {
    await browser.close();
  }
  process.exit(failures === 0 ? 0 : 1);
})().catch((e) => {
  console.log('FAIL ' + e.message);
  process.exit(1);
});
