// The aggregate viewer: reads the particles packed into the page, draws them
// with three.js as point sprites shaded like spheres and coloured by join
// order, and wires the mouse (orbit, zoom, pan), the replay slider and the
// play button. Frames are drawn only when something changed, so a page of a
// million particles costs nothing while it is left alone.
//
// State the page exposes for whoever drives it: the canvas's data-drawn
// attribute is the number of particles in the last frame, and the body's
// data-ready / data-load-ms are set once the first frame is drawn.
(function () {
  'use strict';

  const meta = JSON.parse(document.getElementById('dla-meta').textContent);
  const count = meta.count;
  const planar = meta.dimension === 2;
  const canvas = document.getElementById('view');
  const slider = document.getElementById('replay');
  const shown = document.getElementById('shown');
  const play = document.getElementById('play');

  document.getElementById('title').textContent = meta.title + ' \u2014 ' +
      count.toLocaleString('en') + ' particles, ' + meta.dimension + 'D';
  document.getElementById('hint').textContent = planar ?
      'wheel: zoom \u00b7 drag: move' :
      'drag: turn \u00b7 wheel: zoom \u00b7 shift-drag or right-drag: move';

  // The packed particles: little-endian float32 x y z each, in join order.
  const text = document.getElementById('dla-positions').textContent;
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  const positions = new Float32Array(bytes.buffer, 0, count * 3);

  // Join-order colours: the same viridis entry the PNG and PLY give.
  const viridis = meta.viridis;
  const colours = new Uint8Array(count * 3);
  for (let i = 0; i < count; ++i) {
    const entry = count > 1 ? Math.floor(i * 255 / (count - 1)) : 0;
    colours[i * 3] = viridis[entry * 3];
    colours[i * 3 + 1] = viridis[entry * 3 + 1];
    colours[i * 3 + 2] = viridis[entry * 3 + 2];
  }

  // The colour bar: the 256 entries, seed on the left.
  const bar = document.getElementById('colours').getContext('2d');
  const strip = bar.createImageData(256, 1);
  for (let i = 0; i < 256; ++i) {
    strip.data.set([viridis[i * 3], viridis[i * 3 + 1], viridis[i * 3 + 2], 255], i * 4);
  }
  bar.putImageData(strip, 0, 0);

  const renderer = new THREE.WebGLRenderer({canvas: canvas, antialias: false});
  renderer.setPixelRatio(window.devicePixelRatio || 1);
  renderer.setClearColor(0x000000, 1);
  const scene = new THREE.Scene();
  const camera = new THREE.PerspectiveCamera(35, 1, 0.1, 1000);

  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(positions, 3));
  geometry.setAttribute('colour', new THREE.BufferAttribute(colours, 3, true));
  const reach = Math.max(meta.reach, meta.diameter);
  geometry.boundingSphere = new THREE.Sphere(new THREE.Vector3(), reach * Math.sqrt(3) + meta.diameter);

  // Each particle a square sprite as wide as the sphere it stands for, seen
  // at its distance; the fragment shader cuts the disc and shades it as a
  // sphere lit from the upper left (Lambert, with an ambient floor so the
  // dark end of viridis stays visible).
  const material = new THREE.ShaderMaterial({
    uniforms: {
      diameter: {value: meta.diameter},
      pixelsPerUnit: {value: 1.0},
      shade: {value: planar ? 0.0 : 1.0},
    },
    vertexShader: [
      'attribute vec3 colour;',
      'uniform float diameter;',
      'uniform float pixelsPerUnit;',
      'varying vec3 vColour;',
      'void main() {',
      '  vec4 eye = modelViewMatrix * vec4(position, 1.0);',
      '  gl_Position = projectionMatrix * eye;',
      '  gl_PointSize = max(1.5, diameter * pixelsPerUnit / -eye.z);',
      '  vColour = colour;',
      '}',
    ].join('\n'),
    fragmentShader: [
      'uniform float shade;',
      'varying vec3 vColour;',
      'void main() {',
      '  vec2 p = gl_PointCoord * 2.0 - 1.0;',
      '  float r2 = dot(p, p);',
      '  if (r2 > 1.0) discard;',
      '  vec3 normal = vec3(p.x, -p.y, sqrt(1.0 - r2));',
      '  float lambert = max(dot(normal, normalize(vec3(-0.45, 0.55, 0.7))), 0.0);',
      '  float light = mix(1.0, 0.3 + 0.8 * lambert, shade);',
      '  gl_FragColor = vec4(min(vColour * light, 1.0), 1.0);',
      '}',
    ].join('\n'),
  });
  const cloud = new THREE.Points(geometry, material);
  scene.add(cloud);

  // The camera orbits `target` at `distance`, turned by `yaw` about the
  // vertical and tilted by `pitch`; a planar aggregate is seen from above.
  const view = {
    yaw: planar ? 0 : 0.6,
    pitch: planar ? 0 : 0.35,
    distance: reach * 3.4 + 4 * meta.diameter,
    target: new THREE.Vector3(),
  };
  let drawn = count;
  let pending = false;

  function place() {
    const c = Math.cos(view.pitch);
    camera.position.set(view.target.x + view.distance * c * Math.sin(view.yaw),
                        view.target.y + view.distance * Math.sin(view.pitch),
                        view.target.z + view.distance * c * Math.cos(view.yaw));
    camera.up.set(0, 1, 0);
    camera.lookAt(view.target);
    camera.near = Math.max(view.distance - reach * 2 - meta.diameter, view.distance * 1e-3);
    camera.far = view.distance + reach * 2 + meta.diameter;
    camera.updateProjectionMatrix();
  }

  function frame() {
    pending = false;
    const width = canvas.clientWidth, height = canvas.clientHeight;
    renderer.setSize(width, height, false);
    camera.aspect = width / Math.max(height, 1);
    place();
    const ratio = renderer.getPixelRatio();
    material.uniforms.pixelsPerUnit.value =
        camera.projectionMatrix.elements[5] * height * ratio / 2;
    geometry.setDrawRange(0, drawn);
    renderer.render(scene, camera);
    canvas.dataset.drawn = String(geometry.drawRange.count);
    if (!document.body.dataset.ready) {
      document.body.dataset.loadMs = String(Math.round(performance.now()));
      document.body.dataset.ready = 'true';
    }
  }

  function redraw() {
    if (pending) return;
    pending = true;
    requestAnimationFrame(frame);
  }

  function show(n) {
    drawn = Math.min(Math.max(Math.round(n), 1), count);
    slider.value = String(drawn);
    shown.textContent = drawn.toLocaleString('en') + ' of ' + count.toLocaleString('en');
    redraw();
  }

  slider.max = String(count);
  slider.addEventListener('input', () => { stop(); show(Number(slider.value)); });

  // Play replays the growth over about ten seconds, from the seed when the
  // whole aggregate is already shown.
  let playing = null;
  function stop() {
    if (playing !== null) cancelAnimationFrame(playing);
    playing = null;
    play.textContent = 'play';
  }
  function step(start, from) {
    return (now) => {
      const n = from + (now - start) / 10000 * count;
      show(n);
      if (n >= count) { stop(); return; }
      playing = requestAnimationFrame(step(start, from));
    };
  }
  play.addEventListener('click', () => {
    if (playing !== null) { stop(); return; }
    play.textContent = 'pause';
    const from = drawn >= count ? 1 : drawn;
    playing = requestAnimationFrame((now) => { playing = requestAnimationFrame(step(now, from)); });
  });

  // Mouse: drag turns (moves a planar picture), shift- or right-drag moves,
  // the wheel zooms.
  let dragging = null;
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('pointerdown', (e) => {
    dragging = {x: e.clientX, y: e.clientY, move: planar || e.shiftKey || e.button === 2};
    canvas.setPointerCapture(e.pointerId);
  });
  canvas.addEventListener('pointerup', (e) => {
    dragging = null;
    canvas.releasePointerCapture(e.pointerId);
  });
  canvas.addEventListener('pointermove', (e) => {
    if (!dragging) return;
    const dx = e.clientX - dragging.x, dy = e.clientY - dragging.y;
    dragging.x = e.clientX;
    dragging.y = e.clientY;
    if (dragging.move) {
      const perPixel = 2 * view.distance * Math.tan(camera.fov * Math.PI / 360) /
          Math.max(canvas.clientHeight, 1);
      const right = new THREE.Vector3().setFromMatrixColumn(camera.matrixWorld, 0);
      const up = new THREE.Vector3().setFromMatrixColumn(camera.matrixWorld, 1);
      view.target.addScaledVector(right, -dx * perPixel).addScaledVector(up, dy * perPixel);
    } else {
      view.yaw -= dx * 0.008;
      view.pitch = Math.min(Math.max(view.pitch + dy * 0.008, -1.55), 1.55);
    }
    redraw();
  });
  canvas.addEventListener('wheel', (e) => {
    e.preventDefault();
    const scale = Math.exp(Math.min(Math.max(e.deltaY, -200), 200) * 0.0015);
    view.distance = Math.min(Math.max(view.distance * scale, meta.diameter), reach * 40 + 10);
    redraw();
  }, {passive: false});
  window.addEventListener('resize', redraw);

  show(count);
})();
