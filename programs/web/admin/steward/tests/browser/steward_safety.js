// Steward in chromium against what a hostile page or a lesser user would try: the address of
// Steward as argument. Prints one line per step ("ok" or "FAIL" and what was seen) and ends
// with status 1 when a step failed.
'use strict';
const { chromium } = require('playwright-core');

const [steward] = process.argv.slice(2);
let failed = 0;

function check(step, ok, seen) {
  console.log(`${ok ? 'ok' : 'FAIL'} ${step}${ok ? '' : ': ' + seen}`);
  if (!ok) failed++;
}

async function login(page, user, password) {
  await page.goto(`${steward}?Top`);
  await page.fill('#admuser', user);
  await page.fill('#admpass', password);
  await Promise.all([page.waitForNavigation(), page.click('input[type=submit]')]);
}

(async () => {
  const browser = await chromium.launch({
    executablePath: process.env.KV_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu'],
  });
  let dialogs = 0;

  // DESK, without the administrator right: the login refused, and the session's direct
  // command and file addresses change nothing and show nothing.
  const desk = await (await browser.newContext()).newPage();
  desk.on('dialog', async (d) => { dialogs++; await d.dismiss(); });
  await login(desk, 'DESK', 'DEMO-DESK');
  const refusal = await desk.textContent('p.error');
  check('DESK sees the refusal', refusal !== null && refusal.includes('Error:') && (await desk.$('#pool')) === null,
        await desk.content());
  const deskBase = desk.url().replace(/\?.*$/, '');
  for (const query of ['CMD=SEND_SYSCONF', 'CMD=SYSCONF&BLOCK=Shutdown&Time=01:00',
                       'CMD=DEL_TABENT&NAME=01', 'CMD=FILE_VIEW&PATH=../etc/korvella.cfg',
                       'CMD=FILE_PUT&PATH=../run/print/note.txt&TEXT=x', 'CMD=TABLES&TABNO=1']) {
    await desk.goto(`${deskBase}?${query}`);
    const text = await desk.textContent('body');
    check(`DESK's ${query} refused`, text.includes('Please log in as administrator first.') &&
          !text.includes('Short loan') && !text.includes('Password'), text);
  }

  // The administrator.
  const context = await browser.newContext();
  const page = await context.newPage();
  page.on('dialog', async (d) => { dialogs++; await d.dismiss(); });
  await login(page, 'SYS', 'DEMO-ADMIN');
  check('the administrator logged in', (await page.$('#pool')) !== null, page.url() + await page.content());
  // The session's address as the page shown names it (the login moved it to a new id).
  const sessionOf = async (p) => (await p.content()).match(/http:[^"?]*\/Steward\/[A-Z]{20}-[0-9]{5}/)[0];
  const marked = page.locator('#entries tr:has(td:text-is("<script>alert(1)</script>"))');
  const token = async () => page.getAttribute('input[name=FORMTOKEN]', 'value');

  // A code table text <script> and an entry name <svg/onload=...> come back as text.
  await page.goto(`${await sessionOf(page)}?CMD=TABLES`);
  check('the code table page', (await page.$('#tabnumber')) !== null, page.url() + await page.content());
  await page.fill('#tabnumber', '1');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Show the table by number"]')]);
  await page.fill('#name1', '<b>x</b>');
  await page.fill('#text1', '<script>alert(1)</script>');
  await page.fill('#name2', '<svg/onload=alert(2)>');
  await page.fill('#text2', '<img src=x onerror=alert(3)>');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Save the entries"]')]);
  check('an entry name with markup stored and listed as text', (await marked.count()) === 1 &&
        (await marked.locator('td').first().textContent()) === '<b>x</b>', await page.content());
  check('the name <svg/onload=...> named as not saved, as text',
        (await page.textContent('#refused')).includes('"<svg/onload=alert(2)>"') && (await page.$('#refused svg')) === null,
        await page.content());
  check('no dialog, no markup of the values', dialogs === 0 && (await page.$('#entries b, #entries script, svg, img')) === null,
        await page.content());

  // A POST carrying the administrator's cookie and the right token but naming another site as
  // its Origin, and a POST of this site without the token: refused, nothing stored.
  const formToken = await token();
  const foreignOrigin = await context.request.post(await sessionOf(page), {
    headers: { Origin: 'http://elsewhere.example' },
    form: { CMD: 'TABLES', FORMTOKEN: formToken, NAME: 'XORIGIN', TEXT: 'from another site' },
  });
  const foreignText = await foreignOrigin.text();
  check('a POST of another Origin with the cookie and token refused',
        foreignText.includes('The form is not one of this session'), foreignText);
  const noToken = await page.evaluate(async (url) => {
    const r = await fetch(url, { method: 'POST', body: new URLSearchParams({ CMD: 'TABLES', NAME: 'NOTOKEN', TEXT: 'no token' }) });
    return r.text();
  }, await sessionOf(page));
  check('a POST without the token refused', noToken.includes('The form is not one of this session'), noToken);
  const noTokenSend = await page.evaluate(async (url) => {
    const r = await fetch(url, { method: 'POST', body: new URLSearchParams({ CMD: 'SEND_SYSCONF' }) });
    return r.text();
  }, await sessionOf(page));
  check('a configuration send without the token refused', noTokenSend.includes('The form is not one of this session'),
        noTokenSend);
  await page.goto(`${await sessionOf(page)}?CMD=TABLES`);
  check('nothing of them stored', (await page.locator('#entries td:text-is("XSITE")').count()) === 0 &&
        (await page.locator('#entries td:text-is("NOTOKEN")').count()) === 0 &&
        (await marked.count()) === 1, await page.content());

  // A climbing path refused with the path named.
  const session = await sessionOf(page);
  await page.goto(`${session}?CMD=FILE_VIEW&PATH=../../etc/passwd`);
  const climbing = await page.textContent('body');
  check('../../etc/passwd refused', climbing.includes('The file cannot be shown (') && climbing.includes('../../etc/passwd') &&
        !climbing.includes('root:'), climbing);

  // The day's first state of the table back.
  await page.goto(`${session}?CMD=TABLES`);
  await Promise.all([page.waitForNavigation(), page.click('input[value="Restore the state of the day\'s first change"]')]);
  check('the table restored', (await marked.count()) === 0, await page.content());

  // A form of another site's page posted in the browser: the session cookie (SameSite=Lax)
  // does not go along, so the administrator's session is not reached; the browser's cookie then
  // names a new session, and a new login shows nothing stored.
  const target = await sessionOf(page);
  const foreign = await context.newPage();
  await foreign.setContent(`<form id="f" method="post" action="${target}">
    <input name="CMD" value="TABLES"><input name="FORMTOKEN" value="${await token()}">
    <input name="NAME" value="XSITE"><input name="TEXT" value="from another site"></form>`);
  await Promise.all([foreign.waitForNavigation(), foreign.evaluate(() => document.getElementById('f').submit())]);
  const crossSite = await foreign.textContent('body');
  check('a cross-site form POST refused', crossSite.includes('Please log in as administrator first.') &&
        !crossSite.includes('Short loan'), crossSite);
  await foreign.close();
  await login(page, 'SYS', 'DEMO-ADMIN');
  await page.goto(`${await sessionOf(page)}?CMD=TABLES&TABNO=1`);
  check('nothing of it stored, nothing of DESK\'s deleted', (await page.locator('#entries td:text-is("Regular loan")').count()) === 1 &&
        (await page.locator('#entries td:text-is("XSITE")').count()) === 0, await page.content());

  await browser.close();
  process.exit(failed === 0 ? 0 : 1);
})().catch((e) => {
  console.log(`FAIL ${e.stack || e}`);
  process.exit(1);
});
