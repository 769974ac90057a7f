// Drives chromium (headless, through playwright-core) through the patron's account and the
// basket as a patron would. Arguments: the catalogue's address and the folder for screenshots
// and the HTML of every page. Prints "FAIL what" for each failed check; exit code 1 then.
'use strict';
const { chromium } = require('playwright-core');
const { walk } = require('./walk');

const [base, out] = process.argv.slice(2);
const { check, record, text, shot, exitCode } = walk(out);

async function session(context) {
  const cookies = await context.cookies(base);
  const c = cookies.find((k) => k.name === 'KVSESSION');
  return c ? c.value : '';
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
    check(/Balance\s+-?\d+\.\d\d/.test(body), 'overview: the balance');
    // Words, not codes: the status in words, the card number without padding, rows only when
    // set, and whether the balance is owed.
    const lines = await a.innerText('#patron-lines');
    check(lines.includes('Smith, John (20001000000001)'), 'overview: the name and card: ' + lines);
    check(lines.includes('Adult') && !/^\s*\d+\s*$/m.test(lines), 'overview: the status in words: ' + lines);
    for (const id of ['#expiry', '#activity', '#note'])
      check((await a.$(id)) === null, 'overview: no empty row ' + id);
    check(!body.includes('Valid until') && !body.includes('Last activity'), 'overview: no empty dates');
    check((await a.innerText('#mail')) === 'john.smith@mail.invalid', 'overview: the e-mail row');
    check((await a.innerText('#balance-word')) === 'owed by you', 'overview: the balance owed');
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
    // Listed among his requests (a copy on the shelf: Server keeps such a hold for the desk).
    await b.goto(base + '/' + (await session(other)) + '-00090/bor-holdlist');
    check((await b.$$('#holds tr.entry a.row')).length >= 1, 'hold: listed');
    await shot(b, 'hold-listed');

    // The demo's account patron: her lists and their entries, the address, the PIN, renewals,
    // the basket from a record and from ticked entries, and the e-shelf after a new login.
    const third = await browser.newContext();
    const c = await third.newPage();
    record(c);
    await c.goto(base);
    await c.goto(base + '/' + (await session(third)) + '-00001/bor-info');
    await signIn(c, '20002000000001', 'ML-SECRET');
    body = await text(c);
    check(body.includes('Zwart'), 'account: the name');
    check((await c.innerText('#balance')) === '-23.50', 'account: the balance of 22 fees');
    check((await c.innerText('#balance-word')) === 'owed by you', 'account: the balance owed');
    check((await c.innerText('#loans')) === '2' && (await c.innerText('#holds')) === '2', 'account: the counts');
    // Her picture, fetched from Server into a file of the session under a random name.
    const picture = await c.getAttribute('#patron-picture', 'src');
    check(/^\/downloads\/[A-Z]{12}\.png$/.test(picture || ''), 'account: the picture under a random name ' + picture);
    check(await c.$eval('#patron-picture', (i) => i.complete && i.naturalWidth === 16), 'account: the picture shown');
    await shot(c, 'account');
    await Promise.all([c.waitForNavigation(), c.click('#loan-list')]);
    check((await c.$$('#loans tr.entry')).length === 2, 'loans: two rows');
    await shot(c, 'loans');
    await Promise.all([c.waitForNavigation(), c.click('#loans a.row >> nth=0')]);
    check((await c.$$('tr.detail-line')).length >= 2, 'loan detail: its lines');
    await shot(c, 'loan-detail');
    await Promise.all([c.waitForNavigation(), c.click('a.renew >> nth=0')]);
    body = await text(c);
    check(body.includes('Your loans have been renewed.') || body.includes('Not every loan could be renewed:'),
      'renew one loan: 179 or 178');
    await shot(c, 'renewed');
    await c.goto(c.url().replace(/-\d{5}\/.*$/, '-00100/bor-loanlist'));
    await Promise.all([c.waitForNavigation(), c.click('#renew-all')]);
    body = await text(c);
    check(body.includes('Your loans have been renewed.') || body.includes('Not every loan could be renewed:'),
      'renew all: 179 or 178');
    const mine = () => c.url().replace(/-\d{5}\/.*$/, '-00200');
    await c.goto(mine() + '/bor-cashlist?START=21');
    check((await c.innerText('#cashs tr.entry >> nth=0')).startsWith('21'), 'fees: the page from START 21 begins with 21');
    await shot(c, 'fees');
    await c.goto(mine() + '/bor-orderlist');
    await Promise.all([c.waitForNavigation(), c.click('a.row >> nth=0')]);
    check((await c.getAttribute('#title-idn', 'data-idn')) === '000000073' && (await c.getAttribute('#title-idn', 'href')).includes('IDN=000000073'),
      'order detail: a link to its title');
    await shot(c, 'order-detail');
    await c.goto(mine() + '/bor-holdlist');
    check((await c.$$('a.row')).length === 2, 'requests: two rows');
    await shot(c, 'requests');
    // The request waiting on the shelf stays (Server would refuse its deletion from the web, so
    // its detail offers none); the one for a copy on loan (hold sequence 1) is deleted: 180, one
    // request left.
    await Promise.all([c.waitForNavigation(), c.click('a.row:not([href*="HSEQ=1&"]) >> nth=0')]);
    check((await c.$$('a.hold-delete')).length === 0, 'request on the shelf: no delete link');
    // Asked for all the same (a link kept from before), Server refuses it in words.
    await c.goto(c.url().replace('/bor-holddetail', '/hold-delete'));
    const said = await c.innerText('#message');
    check(said.length > 0 && !said.includes('%') && !said.includes('deleted'), 'request on the shelf refused in words: ' + said);
    await c.goto(mine() + '/bor-holdlist');
    await Promise.all([c.waitForNavigation(), c.click('a.row[href*="HSEQ=1&"]')]);
    await shot(c, 'request-detail');
    await Promise.all([c.waitForNavigation(), c.click('a.hold-delete')]);
    check((await text(c)).includes('Your request has been deleted.'), 'request deleted (180)');
    check((await c.$$('a.row')).length === 1, 'requests: one left');
    // The address: dates that fail the check (157), then a change (169).
    await c.goto(mine() + '/bor-getaddr');
    check((await c.inputValue('#a02')) === '7 Quay Road', 'address: the street');
    await shot(c, 'address');
    await c.fill('#a02', '8 Quay Road');
    await c.fill('#from', '02.01.2027');
    await c.fill('#to', '01.01.2027');
    await Promise.all([c.waitForNavigation(), c.click('#change-address')]);
    check((await text(c)).includes('Please check the dates'), 'address: 157');
    await c.goto(mine() + '/bor-getaddr');
    await c.fill('#a02', '8 Quay Road');
    await c.fill('#from', '');
    await c.fill('#to', '00000000');
    await Promise.all([c.waitForNavigation(), c.click('#change-address')]);
    check((await text(c)).includes('Your address has been changed'), 'address: 169');
    // The PIN: a wrong current one, two new ones one character apart, then a good change.
    const pin = async (current, next, again) => {
      await c.goto(mine() + '/form/bor-chgpass');
      await c.fill('#pin', current);
      await c.fill('#newpin', next);
      await c.fill('#verify', again);
      await Promise.all([c.waitForNavigation(), c.click('#change')]);
      return text(c);
    };
    check(!(await pin('WRONG', 'ML-NEWPIN', 'ML-NEWPIN')).includes('Your PIN has been changed.'), 'PIN: a wrong current one');
    check((await pin('ML-SECRET', 'ML-NEWPIN', 'ML-NEWPIX')).includes('The two new PINs differ.'), 'PIN: 159');
    check((await pin('ML-SECRET', 'ML-NEWPIN', 'ML-NEWPIN')).includes('Your PIN has been changed.'), 'PIN: 174');
    await shot(c, 'pin-changed');
    // The basket from a full record and from two ticked entries of a short list.
    await c.goto(mine() + '/full-record?BASE=L-BIB&IDN=2');
    await Promise.all([c.waitForNavigation(), c.click('#basket-store')]);
    check((await text(c)).includes('The record has been put in your basket.'), 'basket: from a full record');
    await c.goto(mine() + '/find-simple?F1=WRD&V1=computer');
    await Promise.all([c.waitForNavigation(), c.click('input[type="checkbox"] >> nth=0')]);
    await Promise.all([c.waitForNavigation(), c.click('input[type="checkbox"] >> nth=1')]);
    await Promise.all([c.waitForNavigation(), c.click('#short-basket')]);
    check((await text(c)).includes('The record has been put in your basket.'), 'basket: from ticked entries');
    await c.goto(mine() + '/basket-display');
    const kept = await c.innerText('#basket-count');
    check(Number(kept) >= 2, 'basket: the record and the ticked entries');
    await shot(c, 'basket-filled');
    // A new login (the new PIN; the old one no longer): the e-shelf comes back into the basket.
    const fourth = await browser.newContext();
    const d = await fourth.newPage();
    record(d);
    await d.goto(base);
    await d.goto(base + '/' + (await session(fourth)) + '-00001/bor-info');
    await signIn(d, '20002000000001', 'ML-SECRET');
    check((await d.$('input[name="PASS"]')) !== null || !(await text(d)).includes('Zwart'), 'old PIN refused');
    await d.goto(base + '/' + (await session(fourth)) + '-00002/bor-info');
    await signIn(d, '20002000000001', 'ML-NEWPIN');
    check((await text(d)).includes('Zwart'), 'new PIN logs in');
    await d.goto(base + '/' + (await session(fourth)) + '-00050/basket-display');
    check((await d.innerText('#basket-count')) === kept, 'e-shelf: the basket again after a new login');
    await shot(d, 'eshelf');

    for (const p of [a, b, c, d]) {
      const t = await text(p);
      check(!/-\d{2,3}\b/.test(t), 'no bare error number: ' + t.slice(0, 80));
    }
  } finally {
    await browser.close();
  }
  process.exit(exitCode());
})().catch((e) => {
  console.log('FAIL ' + e.message);
  process.exit(1);
});
