// Warden in chromium against what a hostile page or a lesser user would try: Warden's address
// and the playwright-core module as arguments. Prints one line per step ("ok" or "FAIL" and
// what was seen) and ends with status 1 when a step failed.
'use strict';
const [warden, playwright] = process.argv.slice(2);
const { chromium } = require(playwright);
let failed = 0;

function check(step, ok, seen) {
  console.log(`${ok ? 'ok' : 'FAIL'} ${step}${ok ? '' : ': ' + seen}`);
  if (!ok) failed++;
}

async function login(page, user, password) {
  await page.goto(`${warden}?StartAdmz`);
  await page.fill('#admuser', user);
  await page.fill('#admpass', password);
  await Promise.all([page.waitForNavigation(), page.click('input[type=submit]')]);
}

async function submit(page, selector) {
  await Promise.all([page.waitForNavigation(), page.click(selector)]);
}

(async () => {
  const browser = await chromium.launch({
    executablePath: process.env.KV_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu'],
  });
  let dialogs = 0;
  const count = (p) => p.on('dialog', async (d) => { dialogs++; await d.dismiss(); });

  // DESK, without the administrator right in the gateway's user table: the login refused,
  // and the session's direct command and file addresses change nothing and show nothing.
  const desk = await (await browser.newContext()).newPage();
  count(desk);
  await login(desk, 'DESK', 'DEMO-DESK');
  const refusal = await desk.textContent('body');
  check('DESK sees the refusal', (await desk.$('p.error')) !== null && refusal.includes('Permission denied') &&
        !refusal.startsWith('Gateway administration') && (await desk.$('a[href*="StartAdmz"]')) === null,
        await desk.content());
  const deskBase = desk.url().replace(/\?.*$/, '');
  for (const query of ['CMD=SEND_SYSCONF', 'CMD=SYSCONF&PUT_TARGET=Y&BLOCK=D-ESK&Target=x',
                       'CMD=SYSCONF&ZLIB=A-CAT', 'CMD=FILE_GET&PATH=../etc/farlink.cfg',
                       'CMD=FILE_PUT&FILE_PUT=Y&PATH=../run/export/desk.txt&OVER=Y&TEXT=x',
                       'CMD=EXPORT&POOL=L&FILE=BIB&SELECT=ti%3Dplain&DATA=desk.mrc',
                       'CMD=SETSHUT&TIME=&DOWN=Y', 'CMD=VIEWLOG', 'SYSCONF', 'FILE_GET']) {
    await desk.goto(`${deskBase}?${query}`);
    const text = await desk.textContent('body');
    check(`DESK's ${query} refused`, text.includes('Please log in as administrator first.') &&
          !text.includes('tcp:') && !text.includes('Communication'), text);
  }

  // The administrator.
  const context = await browser.newContext();
  const page = await context.newPage();
  count(page);
  await login(page, 'SYS', 'DEMO-ADMIN');
  check('the administrator logged in', (await page.textContent('h1')).startsWith('Gateway administration'),
        await page.content());
  const sessionOf = async (p) => (await p.content()).match(/http:[^"?]*\/Warden\/[A-Z]{20}-[0-9]{5}/)[0];
  const session = await sessionOf(page);

  // A target whose address, user and name hold markup, kept through the target page: they
  // come back as text, and no dialog fires.
  await page.goto(`${session}?CMD=SYSCONF`);
  await page.fill('#block', '<-B>X');
  await page.fill('#target', '<script>alert(1)</script>');
  await page.fill('#user', '<svg/onload=alert(2)>');
  await page.fill('#syntax', '"><img src=x onerror=alert(3)>');
  await submit(page, 'input[value="Keep the target"]');
  check('values with markup shown as the values', (await page.inputValue('#target')) === '<script>alert(1)</script>' &&
        (await page.inputValue('#user')) === '<svg/onload=alert(2)>' &&
        (await page.inputValue('#syntax')) === '"><img src=x onerror=alert(3)>', await page.content());
  check('a target name with markup listed as text',
        (await page.$('#zlib option[value="<-B>X"]')) !== null &&
        (await page.textContent('#zlib')).includes('<-B>X'), await page.content());
  check('no element of the values', (await page.$('body b, body svg, body img, body script')) === null,
        await page.content());
  // A refused section name named in the refusal, as text.
  const refused = await context.request.post(session, {
    form: { CMD: 'SYSCONF', FORMTOKEN: await page.getAttribute('input[name=FORMTOKEN]', 'value'),
            PUT_TARGET: 'Y', BLOCK: '<svg/onload=alert(4)>' },
  });
  const refusedText = await refused.text();
  check('a refused name shown as text', refusedText.includes('&lt;svg/onload=alert(4)&gt;') &&
        !refusedText.includes('<svg'), refusedText);
  await page.goto(`${session}?CMD=SYSCONF`);
  check('no dialog', dialogs === 0, `${dialogs} dialogs`);

  // A POST carrying the administrator's cookie and the right token but naming another site
  // as its Origin, and POSTs of this site without the token: refused, nothing changed.
  const token = await page.getAttribute('input[name=FORMTOKEN]', 'value');
  const foreign = await context.request.post(session, {
    headers: { Origin: 'http://elsewhere.example' },
    form: { CMD: 'SYSCONF', FORMTOKEN: token, PUT_TARGET: 'Y', BLOCK: 'X-ORG', Target: 'from another site' },
  });
  const foreignText = await foreign.text();
  check('a POST of another Origin with the cookie and token refused',
        foreignText.includes('The form is not one of this session'), foreignText);
  const foreignSend = await context.request.post(session, {
    headers: { Origin: 'http://elsewhere.example' },
    form: { CMD: 'SEND_SYSCONF', FORMTOKEN: token },
  });
  check('a send of another Origin refused', (await foreignSend.text()).includes('The form is not one of this session'),
        await foreignSend.text());
  for (const form of [{ CMD: 'SYSCONF', PUT_TARGET: 'Y', BLOCK: 'X-TOK', Target: 'no token' },
                      { CMD: 'SEND_SYSCONF' },
                      { CMD: 'FILE_PUT', FILE_PUT: 'Y', PATH: '../run/export/notoken.txt', OVER: 'Y', TEXT: 'x' },
                      { CMD: 'EXPORT', POOL: 'L', FILE: 'BIB', SELECT: 'ti=plain', DATA: 'notoken.mrc' },
                      { CMD: 'BATCH', TEXTCMD: 'EXPORT POOL=L FILE=BIB DATA=notoken-typed.mrc SELECT="ti=plain"' },
                      { CMD: 'EXECUTE', COMMAND: 'two.cmd' },
                      { CMD: 'SETSHUT', TIME: '', DOWN: 'Y' }]) {
    const text = await page.evaluate(async ([url, body]) => {
      const r = await fetch(url, { method: 'POST', body: new URLSearchParams(body) });
      return r.text();
    }, [session, form]);
    check(`a POST of ${form.CMD} without the token refused`, text.includes('The form is not one of this session'), text);
  }
  await page.goto(`${session}?CMD=SYSCONF`);
  check('nothing of them kept', (await page.$('#zlib option[value="X-ORG"]')) === null &&
        (await page.$('#zlib option[value="X-TOK"]')) === null, await page.content());

  // A form of another site's page posted in the browser: the session cookie (SameSite=Lax)
  // does not go along, so the administrator's session is not reached.
  const other = await context.newPage();
  await other.setContent(`<form id="f" method="post" action="${session}">
    <input name="CMD" value="SYSCONF"><input name="FORMTOKEN" value="${token}">
    <input name="PUT_TARGET" value="Y"><input name="BLOCK" value="X-XSS"><input name="Target" value="t"></form>`);
  await Promise.all([other.waitForNavigation(), other.evaluate(() => document.getElementById('f').submit())]);
  const crossSite = await other.textContent('body');
  check('a cross-site form POST refused', !crossSite.includes('X-XSS') && !crossSite.includes('tcp:'), crossSite);
  await other.close();

  // A climbing path refused with the path named.
  await login(page, 'SYS', 'DEMO-ADMIN');
  const again = await sessionOf(page);
  await page.goto(`${again}?CMD=FILE_GET&PATH=../../etc/passwd`);
  const climbing = await page.textContent('body');
  check('../../etc/passwd refused', (await page.$('p.error')) !== null && climbing.includes('../../etc/passwd refused') &&
        !climbing.includes('root:'), climbing);
  await page.goto(`${again}?CMD=SYSCONF`);
  check('nothing of the other site kept', (await page.$('#zlib option[value="X-XSS"]')) === null, await page.content());

  await browser.close();
  console.log(failed === 0 ? 'safety done' : `${failed} steps failed`);
  process.exit(failed === 0 ? 0 : 1);
})().catch((e) => {
  console.log(`FAIL ${e.stack || e}`);
  process.exit(1);
});
